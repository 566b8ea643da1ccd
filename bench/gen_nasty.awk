# Writes bid sheets made to break a translator that handles only the common
# line, as NASTY01.TXT, NASTY02.TXT, ... in the current directory, and
# prints their names: CR bytes anywhere, 0x1A in a line and behind the last
# one, no line feed at the end, lines around 64 and 299 characters, NUL,
# tab and high bytes, a line longer than any buffer, and random mixes of all
# of them large enough to cross the stream buffers' ends many times. The
# same bytes come out on every run (a Park-Miller generator, as in
# gen_bids.awk); the C locale keeps the high bytes single bytes.
#
#   LC_ALL=C mawk -f gen_nasty.awk

function next_random(n) {
    seed = (seed * 16807) % 2147483647
    return seed % n
}

# A sheet of `text`, then `mixed` bytes of random pieces, then `tail`.
function sheet(text, mixed, tail,    name, written, p) {
    name = sprintf("NASTY%02d.TXT", ++count)
    printf "%s", text > name
    for (written = 0; written < mixed; written += length(p)) {
        p = piece()
        printf "%s", p > name
    }
    printf "%s", tail > name
    close(name)
    print name
}

function repeat(s, n,    out) {
    for (out = ""; n > 0; n = int(n / 2)) {
        if (n % 2) out = out s
        s = s s
    }
    return out
}

# Lines of every length from `from` to `to`, each ending in `end`.
function lengths(from, to, end,    n, out) {
    out = ""
    for (n = from; n <= to; n++) out = out repeat("x", n - 1) "y" end
    return out
}

# A random piece of a sheet: mostly plain bid lines, often with a CR, a
# 0x1A-free control byte, a long line or an empty line in between.
function piece(    pick, n) {
    pick = next_random(20)
    if (pick < 10) return substr("LOT 00417 BID 12.50 \"FIRM\" ^ NET 30 DAYS C:\\BIDS\\A&B", 1, 5 + next_random(45)) "\r\n"
    if (pick == 10) return "\r"
    if (pick == 11) return "\n"
    if (pick == 12) return sprintf("%c", (n = next_random(32)) == 26 ? 0 : n)
    if (pick == 13) return sprintf("%c", 128 + next_random(128))
    if (pick == 14) return repeat("L", 55 + next_random(20)) (next_random(2) ? "\r\n" : "\n")
    if (pick == 15) return repeat("M", 290 + next_random(20)) "\r\n"
    if (pick == 16) return "\r\r\n"
    if (pick == 17) return repeat("c", 60 + next_random(4)) "\r" (next_random(2) ? "\n" : "c\r\n")
    if (pick == 18) return "\t" repeat("t", next_random(70)) "\r\n"
    return "\r\n"
}

BEGIN {
    seed = 20261224
    Z = sprintf("%c", 26)
    sheet("")
    sheet(Z "A1\r\n")
    sheet("A1\r\nB2")
    sheet("A1\r\nB2\r\n\r\r")
    sheet("A1\r\n" Z "B2\r\n")
    sheet("A1\r\nB" Z "2\r\nC3\r\n")
    sheet("a\rb\r\nc\r\r\n\rd\r\n\n\ref\n\r")
    sheet(sprintf("say \"hi\" ^M\r\n\r\n\r\n\tTAB\r\nN%cL\r\n%c%c%c\r\n", 0, 128, 255, 127))
    sheet(lengths(55, 70, "\r\n") lengths(55, 70, "\n"))
    sheet(lengths(60, 66, "\r\r\n") lengths(60, 66, "\r\n\r"))
    sheet(lengths(295, 305, "\r\n") lengths(295, 305, "\n"))
    sheet(lengths(1, 300, "\r\n") repeat("z", 299))
    sheet("A1\r\n" repeat("w", 400))
    sheet(repeat("V", 1100000) "\r\nB2\r\n")
    sheet(repeat("U", 1100000) "\r\r\r")
    sheet(repeat(repeat("b", 40) "\r\n", 30000) repeat("\r", 700000) "tail\r\n")
    sheet("", 300000)
    sheet("", 1200000, Z "behind the end\r\n")
    sheet("", 2200000, "no line feed")
    sheet("", 3300000, "\r\n")
    sheet("", 1100000, "\r\r\r")
}
