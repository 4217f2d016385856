"""A 200 MB handoff download on loopback: the handoff's own server (bench/handoff_bench) beside
nginx serving the same file from a private configuration, each fetched with curl to /dev/null,
best of three. Prints MB/s and the ratio. Run through scripts/bench.sh.

Usage: handoff.py HANDOFF_BENCH [--megabytes 200]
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


def best_rate(url, expected):
    rates = []
    for _ in range(3):
        size, seconds = fetch(url)
        if size != expected:
            raise RuntimeError("%s gave %d bytes of %d" % (url, size, expected))
        rates.append(size / seconds / 1e6)
    return max(rates)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def nginx_rate(folder, name, expected):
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
    try:
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)
        return best_rate("http://127.0.0.1:%d/%s" % (port, name), expected)
    finally:
        proc.terminate()
        proc.wait(timeout=10)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("handoff_bench")
    ap.add_argument("--megabytes", type=int, default=200)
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
    try:
        url = server.stdout.readline().strip()
        ours = best_rate(url, size)
    finally:
        server.stdin.close()
        server.wait(timeout=30)
    theirs = nginx_rate(folder, name, size)
    print("handoff download of %d MB on loopback, best of 3: nuvra %.0f MB/s" % (a.megabytes, ours), end="")
    if theirs:
        print(", nginx %.0f MB/s, ratio %.2f" % (theirs, ours / theirs))
    else:
        print(", nginx not installed")
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
