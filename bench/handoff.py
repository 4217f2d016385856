"""A 200 MB handoff download on loopback: the handoff's own server (bench/handoff_bench) beside
nginx serving the same file from a private configuration, each fetched with curl to /dev/null.
Both servers run side by side and are fetched in turn, round after round, so that a change in the
machine's load falls on both alike; the best round of each counts. Prints MB/s, the ratio, the
spread of the rounds and the servers' CPU per download. Run through scripts/bench.sh.

Usage: handoff.py HANDOFF_BENCH [--megabytes 200] [--rounds 5]
"""
import argparse
import os
import shutil
import socket
import subprocess
import tempfile
import time


def fetch(url):
    out = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{size_download} %{time_total}", url],
                         capture_output=True, text=True, timeout=300).stdout.split()
    size, seconds = int(out[0]), float(out[1])
    return size, seconds


def process_cpu(pid):
    """User + system CPU seconds of the process, its ended threads included."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Server:
    def __init__(self, name, url, pid):
        self.name, self.url, self.pid = name, url, pid
        self.rates, self.cpu = [], 0.0

    def fetch(self, expected):
        before = process_cpu(self.pid) if self.pid else 0.0
        size, seconds = fetch(self.url)
        if size != expected:
            raise RuntimeError("%s gave %d bytes of %d" % (self.url, size, expected))
        self.rates.append(size / seconds / 1e6)
        if self.pid:
            self.cpu += process_cpu(self.pid) - before


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_nginx(folder):
    """nginx serving the folder on a free port, and that port; None when nginx is not installed."""
    nginx = shutil.which("nginx") or "/usr/sbin/nginx"
    if not os.path.exists(nginx):
        return None
    port = free_port()
    prefix = os.path.join(folder, "nginx")
    os.makedirs(os.path.join(prefix, "logs"), exist_ok=True)
    conf = os.path.join(prefix, "nginx.conf")
    with open(conf, "w") as f:
        f.write("worker_processes 1; pid %s/nginx.pid; error_log %s/logs/error.log;\n"
                "events { worker_connections 64; }\n"
                "http { access_log off; sendfile on; tcp_nopush on;\n"
                "  server { listen 127.0.0.1:%d; root %s; } }\n" % (prefix, prefix, port, folder))
    proc = subprocess.Popen([nginx, "-p", prefix, "-c", conf, "-g", "daemon off;"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            break
        except OSError:
            time.sleep(0.05)  # nginx has not opened its port yet
    return proc, port


def worker_of(master):
    """The pid of nginx's one worker process, which serves the downloads."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                if f.read().rsplit(")", 1)[1].split()[1] == str(master):
                    return int(entry)
        except OSError:
            continue
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("handoff_bench")
    ap.add_argument("--megabytes", type=int, default=200)
    ap.add_argument("--rounds", type=int, default=5)
    a = ap.parse_args()
    folder = tempfile.mkdtemp(prefix="bench-handoff-")
    os.chmod(folder, 0o755)  # nginx's workers give up root before they read it
    name = "big.flac"
    path = os.path.join(folder, name)
    size = a.megabytes * 1000 * 1000
    with open(path, "wb") as f:
        block = os.urandom(1 << 20)
        left = size
        while left > 0:
            f.write(block[:min(left, len(block))])
            left -= len(block)
    server = subprocess.Popen([a.handoff_bench, path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    nginx = None
    try:
        servers = [Server("nuvra", server.stdout.readline().strip(), server.pid)]
        nginx = start_nginx(folder)
        if nginx:
            servers.append(Server("nginx", "http://127.0.0.1:%d/%s" % (nginx[1], name), worker_of(nginx[0].pid)))
        for _ in range(a.rounds):
            for s in servers:
                s.fetch(size)
    finally:
        server.stdin.close()
        server.wait(timeout=30)
        if nginx:
            nginx[0].terminate()
            nginx[0].wait(timeout=10)
    print("handoff download of %d MB on loopback, best of %d rounds in turn:" % (a.megabytes, a.rounds))
    for s in servers:
        print("  %-6s %5.0f MB/s (rounds %s MB/s), %.0f ms CPU per download"
              % (s.name, max(s.rates), " ".join("%.0f" % r for r in s.rates), 1000 * s.cpu / a.rounds))
    if len(servers) > 1:
        print("  ratio %.2f" % (max(servers[0].rates) / max(servers[1].rates)))
    else:
        print("  nginx not installed")
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
