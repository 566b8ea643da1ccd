#!/bin/sh
# A stand-in script compiler: Parvane starts it with the script's path as its
# one argument. Point CompileFile at a wrapper like this one that runs the
# real compiler of your platform; this one only checks the script's frame.
script="$1"
if [ ! -r "$script" ]; then
    echo "aspcomp: cannot read $script" >&2
    exit 1
fi
if head -n 1 "$script" | grep -q '^PROC MAIN' && tail -n 1 "$script" | grep -q '^ENDPROC'; then
    echo "aspcomp: $script looks complete ($(wc -l < "$script") lines)"
    exit 0
fi
echo "aspcomp: $script has no PROC MAIN ... ENDPROC frame" >&2
exit 2
