# The comparison peer of pop3_bench: Python's poplib receives every message of the mailbox over plain TCP, as the
# component does (USER and PASS, LIST, then RETR of each message in order, QUIT), and writes its own time for that
# (seconds), the message count and the bytes received to the file named last.
import poplib
import sys
import time

host, port, user, password, out = sys.argv[1:6]
start = time.perf_counter()
pop = poplib.POP3(host, int(port))
pop.user(user)
pop.pass_(password)
_, listing, _ = pop.list()
received = 0
for n in range(1, len(listing) + 1):
    _, lines, _ = pop.retr(n)
    received += sum(len(line) + 2 for line in lines)
pop.quit()
elapsed = time.perf_counter() - start
with open(out, "w") as f:
    f.write(f"{elapsed} {len(listing)} {received}\n")
