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



def _shared_memory(path):
    return path.startswith(("/dev/shm/", "/memfd:", "/SYSV"))


def memory_by_mapping(pid):
    """A process's memory in KiB in two parts: "files", the resident pages of mapped files (the
    program and its libraries: code, relocated data), counted whole, since what they divide into
    depends on which other processes on the machine map the same libraries at that moment; and
    "heap", the proportional memory of everything else (heaps, stacks, anonymous and shared
    memory). A library loaded for the first time shows in the first, what the program keeps in
    the second."""
    split = {"files": 0, "heap": 0}
    where, field = "heap", "Pss:"
    try:
        with open("/proc/%d/smaps" % pid) as f:
            for line in f:
                head = line.split(None, 6)
                if head and "-" in head[0] and not head[0].endswith(":"):
                    path = head[5].strip() if len(head) > 5 else ""
                    where, field = (("files", "Rss:") if path.startswith("/") and not _shared_memory(path)
                                    else ("heap", "Pss:"))
                elif head and head[0] == field:
                    split[where] += int(head[1])
    except OSError:
        pass
    return split
