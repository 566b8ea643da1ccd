# Writes a bid sheet of `lines` bid-like lines (default 1000000), each of
# `shortest` to `longest` characters (default 20 to 40) and ending in CR LF.
# The same lines come out on every run and with every awk: the numbers come
# from a Park-Miller generator, whose products stay exact in an awk double.
#
#   awk -v lines=1000000 [-v shortest=20 -v longest=40] -f gen_bids.awk > BIDS.TXT
#
# A line is a lot number, a bidder code, a quantity and a price, then as much
# of a note as fills it to its length. Some notes hold the characters a naive
# rewrite would get wrong (quotes, carets, backslashes, ampersands).

function next_random(n) {
    seed = (seed * 16807) % 2147483647
    return seed % n
}

BEGIN {
    if (lines == "") lines = 1000000
    if (shortest == "") shortest = 20
    if (longest == "") longest = 40
    seed = 20240611
    letters = "ABCDEFGHJKLMNPQRSTUVWXYZ"
    notes[0] = "JUNE DELIVERY"
    notes[1] = "\"RESERVE\" FIRM"
    notes[2] = "NET 30 DAYS"
    notes[3] = "PLANT 4 / DOCK B"
    notes[4] = "A&B JOINT BID"
    notes[5] = "RATE ^ INDEX"
    notes[6] = "C:\\BIDS\\WEEK24"
    notes[7] = "ALL OR NONE"
    notes[8] = "SUBJECT TO CREDIT"
    notes[9] = "FOB ORIGIN"
    for (i = 0; i < lines; i++) {
        length_wanted = shortest + next_random(longest - shortest + 1)
        code = substr(letters, 1 + next_random(24), 1) substr(letters, 1 + next_random(24), 1)
        line = sprintf("%05d %s%04d %3d @ %d.%02d", next_random(100000), code,
                       next_random(10000), 1 + next_random(999), 100 + next_random(9900),
                       next_random(100))
        while (length(line) < length_wanted) line = line " " notes[next_random(10)]
        printf "%s\r\n", substr(line, 1, length_wanted)
    }
}
