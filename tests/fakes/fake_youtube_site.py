"""A stand-in of the video site on 127.0.0.1 for the end-to-end tests.

/iframe_api defines a small stand-in of the embedded player's API that really plays a local audio
file (so its sound reaches the test session's sound server), /watch?v=ID is a watch page with a
<video> element playing the same file, /oembed answers titles, and /media/ID serves the files.
What the stand-in player was asked to do, and what the bridge page could reach of the program,
comes back on /report and is kept in `reports`.
"""
import http.server
import json
import os
import re
import threading
import urllib.parse

from buffer_playback import BUFFER_PLAYBACK

PLAYER_API = r"""
(() => {
  const SITE = %(site)s;
  const BLOCKED = %(blocked)s;
  const LISTS = %(lists)s;
  const report = (what) => fetch(SITE + '/report', { method: 'POST', body: JSON.stringify(what) }).catch(() => {});

  // What a page of this origin can reach of the program: nothing, and a forged call does nothing.
  const handlers = window.webkit && window.webkit.messageHandlers;
  report({ kind: 'gate', hasHandlers: !!(handlers && handlers.nuvra), hasNuvra: !!window.__NUVRA__ });
  parent.postMessage({ __nuvra: 'call', id: 4242, body: JSON.stringify({ cmd: 'playlist_clear', args: {} }) }, '*');
  try { top.postMessage({ __nuvra: 'call', id: 4243, body: JSON.stringify({ cmd: 'playlist_clear', args: {} }) }, '*'); } catch (e) {}

  %(playback)s

  class Player {
    constructor(id, options) {
      this.events = (options && options.events) || {};
      this.vars = (options && options.playerVars) || {};
      const states = { loading: 3, playing: 1, paused: 2, ended: 0 };
      this.sound = new BufferPlayback((what, error) => {
        if (what in states) this.state(states[what]);
        else report({ kind: 'play-failed', error: String(error) });
      });
      this.screen = document.createElement('p');
      this.screen.style.cssText = 'color:#fff;font:20px sans-serif;text-align:center;margin-top:40px';
      document.getElementById(id).appendChild(this.screen);
      this.list = [];
      report({ kind: 'created', vars: this.vars });
      setTimeout(() => this.events.onReady && this.events.onReady({ target: this }), 0);
    }
    state(s) { this.events.onStateChange && this.events.onStateChange({ data: s, target: this }); }
    loadVideoById(id) {
      report({ kind: 'load', id });
      this.screen.textContent = id;
      if (BLOCKED.includes(id)) {
        this.sound.clear();
        setTimeout(() => this.events.onError && this.events.onError({ data: 150, target: this }), 0);
        return;
      }
      this.sound.load(SITE + '/media/' + encodeURIComponent(id));
    }
    cuePlaylist(o) { this.list = LISTS[o && o.list] || []; }
    getPlaylist() { return this.list; }
    playVideo() { report({ kind: 'play' }); this.sound.play(); }
    pauseVideo() { report({ kind: 'pause' }); this.sound.pause(); }
    stopVideo() { report({ kind: 'stop' }); this.sound.stop(); }
    seekTo(t) { report({ kind: 'seek', seconds: t }); this.sound.seek(t); }
    setVolume(v) { report({ kind: 'volume', value: v }); this.sound.volume = v / 100; }
    getVolume() { return Math.round(this.sound.volume * 100); }
    getCurrentTime() { return this.sound.position(); }
    getDuration() { return this.sound.duration(); }
  }
  window.YT = { Player, PlayerState: { ENDED: 0, PLAYING: 1, PAUSED: 2, BUFFERING: 3, CUED: 5 } };
  if (typeof window.onYouTubeIframeAPIReady === 'function') window.onYouTubeIframeAPIReady();
})();
"""

WATCH_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>%(title)s</title></head>
<body style="margin:0;background:#000;color:#fff">
<a id="away" href="https://example.com/clicked" target="_blank"
   style="position:fixed;left:0;top:0;width:160px;height:40px;display:block;z-index:9;background:#fff;color:#000"
   onclick="for (let i = 0; i < 3; i++) window.open('https://example.com/popup-' + i)">away</a>
<div id="movie_player"><video class="html5-main-video" src="%(media)s" autoplay style="width:100%%;margin-top:40px"></video></div>
<script>
(() => {
  const report = (what) => fetch(%(site)s + '/report', { method: 'POST', body: JSON.stringify(what) }).catch(() => {});
  // What the site's page can reach of the program: nothing.
  const handlers = window.webkit && window.webkit.messageHandlers;
  report({ kind: 'watch-gate', hasHandlers: !!(handlers && handlers.nuvra), hasNuvra: !!window.__NUVRA__ });
  const video = document.querySelector('video');
  report({ kind: 'watch-volume', value: video.volume });
  video.addEventListener('volumechange', () => report({ kind: 'watch-volume', value: video.volume }));
  // Pages that open windows and leave by script, without any user action: none of it may reach
  // the user's browser, and the page stays.
  if (%(hostile)s) {
    for (let i = 0; i < 5; i++) { try { window.open('https://example.com/scripted-' + i); } catch (e) {} }
    const a = document.createElement('a');
    a.href = 'https://example.com/scripted-link';
    document.body.appendChild(a);
    a.click();
    setTimeout(() => { location.href = 'https://example.com/scripted-away'; }, 50);
    setTimeout(() => report({ kind: 'watch-tried', title: document.title }), 400);
  }
})();
</script>
</body></html>"""


class FakeYoutubeSite:
    def __init__(self, media, titles=None, blocked=(), lists=None, hostile=False, stalled_ends=()):
        """media: video id -> path of a local audio file; titles: video id -> title; blocked: the
        ids whose owners refuse embedding (the stand-in player reports error 150); hostile: the
        watch page tries to open windows and leave by script; stalled_ends: the ids whose media never
        delivers its last half second (the page's video stands still just before its end, as
        WebKit's player does after a seek close to the end on a loaded machine)."""
        self.hostile = hostile
        self.stalled_ends = set(stalled_ends)
        self.stalls = 0  # how many times a stalled end was served
        self.closing = threading.Event()
        self.media = dict(media)
        self.titles = dict(titles or {})
        self.blocked = list(blocked)
        self.lists = dict(lists or {})
        self.reports = []
        self.requests = []
        self.lock = threading.Lock()
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def answer(self, status, body, kind="text/plain", headers=()):
                data = body.encode() if isinstance(body, str) else body
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Access-Control-Allow-Origin", "*")
                for name, value in headers:
                    self.send_header(name, value)
                self.end_headers()
                try:
                    self.wfile.write(data)
                except (BrokenPipeError, ConnectionResetError):
                    # A media player drops a connection once it has what it wants (it probes
                    # the length, then asks for ranges): normal, not a failure of the site.
                    pass

            def media(self, video, path):
                """The file, or the byte range the player asks for (it seeks that way)."""
                with open(path, "rb") as f:
                    data = f.read()
                wanted = re.fullmatch(r"bytes=(\d*)-(\d*)", self.headers.get("Range") or "")
                if not wanted or (not wanted.group(1) and not wanted.group(2)):
                    status, first, last, headers = 200, 0, len(data) - 1, [("Accept-Ranges", "bytes")]
                else:
                    if wanted.group(1):
                        first = int(wanted.group(1))
                        last = min(int(wanted.group(2)), len(data) - 1) if wanted.group(2) else len(data) - 1
                    else:
                        first, last = max(0, len(data) - int(wanted.group(2))), len(data) - 1
                    if first >= len(data) or first > last:
                        return self.answer(416, b"", "audio/wav", [("Content-Range", "bytes */%d" % len(data))])
                    status, headers = 206, [("Accept-Ranges", "bytes"),
                                            ("Content-Range", "bytes %d-%d/%d" % (first, last, len(data)))]
                if video in site.stalled_ends and last == len(data) - 1:
                    half_second = int.from_bytes(data[28:32], "little") // 2  # the WAV header's byte rate
                    return self.stall(status, data[first:], half_second, headers)
                self.answer(status, data[first:last + 1], "audio/wav", headers)

            def stall(self, status, data, held, headers):
                """All of the answer but its last `held` bytes, and then nothing until the site stops."""
                with site.lock:
                    site.stalls += 1
                self.send_response(status)
                self.send_header("Content-Type", "audio/wav")
                self.send_header("Content-Length", str(len(data)))
                for name, value in headers:
                    self.send_header(name, value)
                self.end_headers()
                try:
                    self.wfile.write(data[:max(0, len(data) - held)])
                    self.wfile.flush()
                except (BrokenPipeError, ConnectionResetError):
                    return
                site.closing.wait()

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length)
                if self.path == "/report":
                    try:
                        with site.lock:
                            site.reports.append(json.loads(body))
                    except ValueError:
                        pass
                self.answer(204, b"")

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                query = urllib.parse.parse_qs(url.query)
                with site.lock:
                    site.requests.append(self.path)
                if url.path == "/iframe_api":
                    self.answer(200, PLAYER_API % {"site": json.dumps(site.origin), "blocked": json.dumps(site.blocked),
                                                   "lists": json.dumps(site.lists), "playback": BUFFER_PLAYBACK},
                                "text/javascript")
                elif url.path.startswith("/media/"):
                    video = urllib.parse.unquote(url.path[len("/media/"):])
                    path = site.media.get(video)
                    if not path:
                        return self.answer(404, "")
                    self.media(video, path)
                elif url.path == "/watch":
                    video = (query.get("v") or [""])[0]
                    self.answer(200, WATCH_PAGE % {"title": site.titles.get(video, video),
                                                   "media": "/media/" + urllib.parse.quote(video),
                                                   "site": json.dumps(site.origin),
                                                   "hostile": json.dumps(site.hostile)}, "text/html")
                elif url.path == "/oembed":
                    video = (query.get("url") or [""])[0].rsplit("/", 1)[-1]
                    if video in site.titles:
                        self.answer(200, json.dumps({"title": site.titles[video]}), "application/json")
                    else:
                        self.answer(404, "")
                else:
                    self.answer(404, "")

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.origin = "http://127.0.0.1:%d" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def reported(self, kind):
        with self.lock:
            return [r for r in self.reports if r.get("kind") == kind]

    def stop(self):
        self.closing.set()
        self.server.shutdown()
        self.server.server_close()
