#!/usr/bin/env python3
"""Types keys into a DOS machine in QEMU when its screen shows a text, through
QEMU's monitor on a unix socket:
    keys.py SOCKET SECONDS TEXT ACTIONS [TEXT ACTIONS]...
For each pair in turn: waits until TEXT stands on the text screen (read from
video memory at B8000h), then does ACTIONS, separated by blanks: a QEMU key
name (ctrl-c, ctrl-pause) is sent as a key press, +SECONDS waits, =COMMAND
is a monitor command (=quit stops the machine at once). From the second
pair on, the text of the pair before must first have left the screen, so
that the same text shown again by the next program counts as new. Ends with
0 when every action was done, 1 when a text did not come within SECONDS of
the start (the screen is then printed) or the machine went away before,
2 on a usage error."""
import socket
import sys
import time

ROWS, COLUMNS = 25, 80


class Monitor:
    def __init__(self, path, deadline):
        self.sock = socket.socket(socket.AF_UNIX)
        while True:
            try:
                self.sock.connect(path)
                break
            except OSError:
                if time.time() > deadline:
                    raise
                time.sleep(0.1)
        self.sock.settimeout(5)
        self.reply()

    def reply(self):
        data = b''
        while not data.endswith(b'(qemu) '):
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError('the monitor went away')
            data += chunk
        return data.decode('latin-1')

    def command(self, text):
        self.sock.sendall(text.encode() + b'\n')
        return self.reply()

    def quit(self):
        """Stops the machine at once; returns when QEMU has gone (it reads
        no command whose connection has closed)."""
        self.sock.sendall(b'quit\n')
        try:
            while self.sock.recv(65536):
                pass
        except OSError:
            pass

    def screen(self):
        """The text screen, one string a row."""
        cells = []
        for line in self.command('xp /%dxh 0xb8000' % (ROWS * COLUMNS)).splitlines():
            head, _, words = line.partition(':')
            if not head.strip().startswith('00000000000b'):
                continue
            cells += [int(word, 16) & 0xFF for word in words.split()]
        text = ''.join(chr(c) if 32 <= c < 127 else ' ' for c in cells)
        return [text[i:i + COLUMNS] for i in range(0, len(text), COLUMNS)]


def wait(monitor, text, shown, deadline):
    """Waits until the screen shows text (or, with shown false, no longer
    does); false when the time ran out, with the screen printed."""
    while True:
        rows = monitor.screen()
        if any(text in row for row in rows) == shown:
            return True
        if time.time() > deadline:
            print('keys.py: "%s" did not %s; the screen:' % (text, 'come' if shown else 'go'),
                  file=sys.stderr)
            print('\n'.join(row.rstrip() for row in rows), file=sys.stderr)
            return False
        time.sleep(0.05)


def main(argv):
    if len(argv) < 5 or len(argv) % 2 != 1:
        print(__doc__, file=sys.stderr)
        return 2
    path, seconds, pairs = argv[1], float(argv[2]), argv[3:]
    deadline = time.time() + seconds
    try:
        monitor = Monitor(path, deadline)
        previous = None
        for text, actions in zip(pairs[0::2], pairs[1::2]):
            if previous is not None and not wait(monitor, previous, False, deadline):
                return 1
            if not wait(monitor, text, True, deadline):
                return 1
            for action in actions.split():
                if action.startswith('+'):
                    time.sleep(float(action[1:]))
                elif action == '=quit':
                    monitor.quit()
                    return 0
                elif action.startswith('='):
                    monitor.command(action[1:])
                else:
                    monitor.command('sendkey ' + action)
            previous = text
    except (OSError, EOFError) as error:
        print('keys.py: %s' % error, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
