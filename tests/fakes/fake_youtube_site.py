"""A stand-in of the video site on 127.0.0.1 for the end-to-end tests.

/iframe_api defines a small stand-in of the embedded player's API that really plays a local audio
file in an <audio> element (so its sound reaches the test session's sound server), /watch?v=ID is
a watch page with a <video> element playing the same file, /oembed answers titles, and /media/ID
serves the files. What the stand-in player was asked to do, and what the bridge page could reach
of the program, comes back on /report and is kept in `reports`.
"""
import http.server
import json
import os
import threading
import urllib.parse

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

  class Player {
    constructor(id, options) {
      this.events = (options && options.events) || {};
      this.vars = (options && options.playerVars) || {};
      this.audio = document.createElement('audio');
      this.audio.preload = 'auto';
      this.audio.controls = true;
      this.audio.style.cssText = 'display:block;width:90%%;margin:40px auto';
      const host = document.getElementById(id);
      host.appendChild(this.audio);
      this.list = [];
      const state = (s) => this.events.onStateChange && this.events.onStateChange({ data: s, target: this });
      this.audio.addEventListener('playing', () => state(1));
      this.audio.addEventListener('pause', () => { if (!this.audio.ended) state(2); });
      this.audio.addEventListener('waiting', () => state(3));
      this.audio.addEventListener('ended', () => state(0));
      report({ kind: 'created', vars: this.vars });
      setTimeout(() => this.events.onReady && this.events.onReady({ target: this }), 0);
    }
    loadVideoById(id) {
      report({ kind: 'load', id });
      if (BLOCKED.includes(id)) {
        this.audio.removeAttribute('src');
        setTimeout(() => this.events.onError && this.events.onError({ data: 150, target: this }), 0);
        return;
      }
      this.audio.src = SITE + '/media/' + encodeURIComponent(id);
      this.audio.play().catch((e) => report({ kind: 'play-failed', error: String(e) }));
    }
    cuePlaylist(o) { this.list = LISTS[o && o.list] || []; }
    getPlaylist() { return this.list; }
    playVideo() { report({ kind: 'play' }); this.audio.play().catch(() => {}); }
    pauseVideo() { report({ kind: 'pause' }); this.audio.pause(); }
    stopVideo() { report({ kind: 'stop' }); this.audio.pause(); this.audio.currentTime = 0; }
    seekTo(t) { report({ kind: 'seek', seconds: t }); this.audio.currentTime = t; }
    setVolume(v) { report({ kind: 'volume', value: v }); this.audio.volume = Math.max(0, Math.min(1, v / 100)); }
    getVolume() { return Math.round(this.audio.volume * 100); }
    getCurrentTime() { return this.audio.currentTime; }
    getDuration() { return Number.isFinite(this.audio.duration) ? this.audio.duration : 0; }
  }
  window.YT = { Player, PlayerState: { ENDED: 0, PLAYING: 1, PAUSED: 2, BUFFERING: 3, CUED: 5 } };
  if (typeof window.onYouTubeIframeAPIReady === 'function') window.onYouTubeIframeAPIReady();
})();
"""

WATCH_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>%(title)s</title></head>
<body style="margin:0;background:#000;color:#fff">
<div id="movie_player"><video class="html5-main-video" src="%(media)s" autoplay style="width:100%%"></video></div>
</body></html>"""


class FakeYoutubeSite:
    def __init__(self, media, titles=None, blocked=(), lists=None):
        """media: video id -> path of a local audio file; titles: video id -> title."""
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

            def answer(self, status, body, kind="text/plain"):
                data = body.encode() if isinstance(body, str) else body
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()
                self.wfile.write(data)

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
                                                   "lists": json.dumps(site.lists)}, "text/javascript")
                elif url.path.startswith("/media/"):
                    path = site.media.get(urllib.parse.unquote(url.path[len("/media/"):]))
                    if not path:
                        return self.answer(404, "")
                    with open(path, "rb") as f:
                        self.answer(200, f.read(), "audio/wav")
                elif url.path == "/watch":
                    video = (query.get("v") or [""])[0]
                    self.answer(200, WATCH_PAGE % {"title": site.titles.get(video, video),
                                                   "media": "/media/" + urllib.parse.quote(video)}, "text/html")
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
        self.server.shutdown()
        self.server.server_close()
