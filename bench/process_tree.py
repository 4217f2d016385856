"""What the benchmarks read of a process and its descendants (WebKit's web and network processes are
the player's children): their ids and their proportional memory."""


def tree_pids(root):
    pids, frontier = [root], [root]
    while frontier:
        pid = frontier.pop()
        try:
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                kids = [int(x) for x in f.read().split()]
        except OSError:
            kids = []
        pids += kids
        frontier += kids
    return pids


def pss_kib(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total
