"""A stand-in of the Spotify services on 127.0.0.1 (plain HTTP) for the end-to-end tests.

One server plays three parts, as the test build's overrides name it for each:
- the accounts service: /api/token renews an access token from the one refresh token it knows;
  with `rotate` set every renewal also hands out a new refresh token, and only the newest is taken;
- the Web API: /v1/me, /v1/me/playlists, /v1/me/tracks (the liked songs, in pages) and
  /v1/search and PUT /v1/me/player/play, which tells a device what to play;
- the Web Playback SDK: /spotify-player.js defines `Spotify.Player` as the SDK does (listeners,
  connect, getCurrentState, pause, resume, seek, setVolume, activateElement) and really plays the
  track's local audio file, fetched and decoded whole as the video site's stand-in does, so its
  sound reaches the test session's sound server. The device it registers learns what to play from
  this server, as the real one learns it from the service. With `drm` set it first asks for the
  encrypted media the real SDK needs and reports "initialization_error" when the web engine has
  none.

What the stand-in player did, and what its page could reach of the program, comes back on /report;
`events` keeps the reports and the token requests in the order they came.
"""
import http.server
import json
import threading
import urllib.parse

from buffer_playback import BUFFER_PLAYBACK

PLAYER_SDK = r"""
(() => {
  const SITE = %(site)s;
  const DRM = %(drm)s;
  const report = (what) => fetch(SITE + '/report', { method: 'POST', body: JSON.stringify(what) }).catch(() => {});

  // What the bridge page can reach of the program: no handler, no framework object, and its own
  // call of the token command through the windows above it goes nowhere. Nothing has asked for a
  // token yet, so one answered call would show as a token request at this server before "sdk-ready".
  const handlers = window.webkit && window.webkit.messageHandlers;
  report({ kind: 'gate', hasHandlers: !!(handlers && handlers.nuvra), hasNuvra: !!window.__NUVRA__ });
  const forged = JSON.stringify({ cmd: 'spotify_token', args: {} });
  parent.postMessage({ __nuvra: 'call', id: 9001, body: forged }, '*');
  try { top.postMessage({ __nuvra: 'call', id: 9002, body: forged }, '*'); } catch (e) {}
  try {
    if (handlers && handlers.nuvra) handlers.nuvra.postMessage(forged);
  } catch (e) {}
  report({ kind: 'forged' });

  %(playback)s

  class Player {
    constructor(options) {
      this.options = options || {};
      this.listeners = {};
      // A file that could not be fetched is fetched again, as the service's player does with a
      // stream that breaks off.
      this.retries = 0;
      this.sound = new BufferPlayback((what, error) => {
        if (what === 'refused') {
          report({ kind: 'play-failed', error: String(error) });
        } else if (what === 'failed') {
          if (!this.track || this.retries++ >= 3) return report({ kind: 'play-failed', error: String(error) });
          report({ kind: 'media-retry', error: String(error) });
          this.sound.load(this.media());
        }
      });
      this.sound.volume = Number(this.options.volume ?? 1);
      this.track = null;
      this.device = null;
      this.serial = 0;
      report({ kind: 'created', name: this.options.name, volume: this.options.volume });
    }
    addListener(name, callback) { (this.listeners[name] = this.listeners[name] || []).push(callback); return true; }
    removeListener(name) { delete this.listeners[name]; return true; }
    fire(name, payload) { for (const callback of this.listeners[name] || []) callback(payload); }
    media() { return SITE + '/media/' + encodeURIComponent(this.track.id); }
    async connect() {
      if (DRM) {
        try {
          if (!navigator.requestMediaKeySystemAccess) throw new Error('no encrypted media');
          await navigator.requestMediaKeySystemAccess('com.widevine.alpha', [{
            initDataTypes: ['cenc'], audioCapabilities: [{ contentType: 'audio/mp4; codecs="mp4a.40.2"' }] }]);
        } catch (e) {
          report({ kind: 'drm-refused', error: String(e) });
          this.fire('initialization_error', { message: 'Failed to initialize player' });
          return false;
        }
      }
      const token = await new Promise((hand) => this.options.getOAuthToken(hand));
      const answer = await fetch(SITE + '/stand-in/devices', { method: 'POST', body: JSON.stringify({ token }) });
      if (!answer.ok) {
        this.fire('authentication_error', { message: 'Invalid token scopes.' });
        return false;
      }
      this.device = (await answer.json()).device_id;
      setInterval(() => this.follow().catch(() => {}), 150);
      this.fire('ready', { device_id: this.device });
      return true;
    }
    async follow() {
      const asked = await (await fetch(SITE + '/stand-in/devices/' + encodeURIComponent(this.device))).json();
      if (asked.serial === this.serial) return;
      this.serial = asked.serial;
      this.track = asked.track;
      this.retries = 0;
      this.sound.load(this.media());
      report({ kind: 'start', id: asked.track.id });
    }
    paused() { return !this.sound.wanted || this.sound.ended; }
    getCurrentState() {
      if (!this.track) return Promise.resolve(null);

      // As the service's player does: after the end it stands paused at 0 with the track behind it.
      const ended = this.sound.ended;
      return Promise.resolve({
        paused: this.paused(),
        position: ended ? 0 : Math.round(this.sound.position() * 1000),
        duration: Math.round(this.sound.duration() * 1000),
        track_window: { current_track: this.track, previous_tracks: ended ? [this.track] : [], next_tracks: [] },
      });
    }
    pause() { report({ kind: 'pause' }); this.sound.pause(); return Promise.resolve(); }
    resume() { report({ kind: 'resume' }); this.sound.play(); return Promise.resolve(); }
    togglePlay() { return this.paused() ? this.resume() : this.pause(); }
    seek(ms) { report({ kind: 'seek', ms }); this.sound.seek(ms / 1000); return Promise.resolve(); }
    setVolume(value) { report({ kind: 'volume', value }); this.sound.volume = value; return Promise.resolve(); }
    getVolume() { return Promise.resolve(this.sound.volume); }
    activateElement() { return Promise.resolve(); }
    disconnect() { this.sound.pause(); }
  }
  window.Spotify = { Player };
  // The real script announces itself once it has loaded; this one first lets the forged calls land.
  setTimeout(() => {
    report({ kind: 'sdk-ready' });
    if (typeof window.onSpotifyWebPlaybackSDKReady === 'function') window.onSpotifyWebPlaybackSDKReady();
  }, 2000);
})();
"""

REFRESH_TOKEN = "stand-in-refresh"


class FakeSpotifySite:
    def __init__(self, tracks, drm=False, user="Ala", rotate=False):
        """tracks: the liked songs in order, each {"id", "name", "artist", "album", "path"}."""
        self.tracks = list(tracks)
        self.drm = drm
        self.rotate = rotate
        self.refresh = REFRESH_TOKEN
        self.user = user
        self.events = []
        self.tokens = set()
        self.devices = {}
        self.lock = threading.Lock()
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def answer(self, status, body=b"", kind="application/json"):
                data = body.encode() if isinstance(body, str) else body
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(data)))
                # The bridge page and the stand-in player are pages of other origins.
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Methods", "GET, POST, PUT")
                self.send_header("Access-Control-Allow-Headers", "Authorization, Content-Type")
                self.end_headers()
                self.wfile.write(data)

            def json(self, status, value):
                self.answer(status, json.dumps(value))

            def body(self):
                return self.rfile.read(int(self.headers.get("Content-Length") or 0))

            def authorised(self):
                auth = self.headers.get("Authorization") or ""
                with site.lock:
                    return auth.startswith("Bearer ") and auth[7:] in site.tokens

            def do_OPTIONS(self):
                self.answer(204)

            def do_POST(self):
                url = urllib.parse.urlsplit(self.path)
                body = self.body()
                if url.path == "/report":
                    try:
                        site.note(json.loads(body))
                    except ValueError:
                        pass
                    return self.answer(204)
                if url.path == "/api/token":
                    form = dict(urllib.parse.parse_qsl(body.decode()))
                    with site.lock:
                        known = form.get("refresh_token") == site.refresh
                    site.note({"kind": "token-request", "form": {k: v for k, v in form.items() if k != "refresh_token"},
                               "known": known})
                    if form.get("grant_type") != "refresh_token" or not known:
                        return self.json(400, {"error": "invalid_grant", "error_description": "Invalid refresh token"})
                    with site.lock:
                        token = "stand-in-access-%d" % (len(site.tokens) + 1)
                        site.tokens.add(token)
                        answer = {"access_token": token, "token_type": "Bearer", "expires_in": 3600}
                        if site.rotate:
                            site.refresh = "stand-in-refresh-%d" % len(site.tokens)
                            answer["refresh_token"] = site.refresh
                    return self.json(200, answer)
                if url.path == "/stand-in/devices":
                    try:
                        token = json.loads(body).get("token")
                    except ValueError:
                        token = None
                    with site.lock:
                        if token not in site.tokens:
                            return self.json(401, {"error": {"status": 401, "message": "Invalid access token"}})
                        device = "device%d" % (len(site.devices) + 1)
                        site.devices[device] = {"serial": 0, "track": None}
                    site.note({"kind": "device", "id": device})
                    return self.json(200, {"device_id": device})
                self.answer(404)

            def do_PUT(self):
                url = urllib.parse.urlsplit(self.path)
                query = dict(urllib.parse.parse_qsl(url.query))
                body = self.body()
                if url.path != "/v1/me/player/play":
                    return self.answer(404)
                if not self.authorised():
                    return self.json(401, {"error": {"status": 401, "message": "Invalid access token"}})
                try:
                    uris = json.loads(body).get("uris") or []
                except ValueError:
                    uris = []
                track_id = uris[0].rsplit(":", 1)[-1] if uris else ""
                track = site.track(track_id)
                with site.lock:
                    device = site.devices.get(query.get("device_id"))
                    if device is None or track is None:
                        return self.json(404, {"error": {"status": 404, "message": "Device not found"}})
                    device["serial"] += 1
                    device["track"] = track
                site.note({"kind": "play-request", "device": query.get("device_id"), "uris": uris})
                self.answer(204)

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                query = dict(urllib.parse.parse_qsl(url.query))
                if url.path == "/spotify-player.js":
                    return self.answer(200, PLAYER_SDK % {"site": json.dumps(site.origin), "drm": json.dumps(site.drm),
                                                      "playback": BUFFER_PLAYBACK},
                                       "text/javascript")
                if url.path.startswith("/stand-in/devices/"):
                    with site.lock:
                        device = site.devices.get(urllib.parse.unquote(url.path.rsplit("/", 1)[-1]))
                        return self.json(200 if device else 404, device or {})
                if url.path.startswith("/media/"):
                    item = next((t for t in site.tracks if t["id"] == urllib.parse.unquote(url.path[7:])), None)
                    if not item:
                        return self.answer(404)
                    with open(item["path"], "rb") as f:
                        data = f.read()
                    return self.answer(200, data, "audio/wav")
                if not url.path.startswith("/v1/"):
                    return self.answer(404)
                if not self.authorised():
                    return self.json(401, {"error": {"status": 401, "message": "Invalid access token"}})
                if url.path == "/v1/me":
                    return self.json(200, {"display_name": site.user, "id": "ala"})
                if url.path == "/v1/search":
                    words = query.get("q", "").lower().split()
                    found = [site.track(t["id"]) for t in site.tracks if all(w in t["name"].lower() for w in words)]
                    offset = int(query.get("offset", "0"))
                    return self.json(200, {"tracks": {"items": found[offset:offset + 10]}})
                if url.path == "/v1/me/playlists":
                    return self.json(200, {"items": [], "next": None})
                if url.path == "/v1/me/tracks":
                    offset, limit = int(query.get("offset", "0")), int(query.get("limit", "50"))
                    page = site.tracks[offset:offset + limit]
                    more = offset + limit < len(site.tracks)
                    return self.json(200, {"items": [{"track": site.track(t["id"])} for t in page],
                                           "next": "more" if more else None, "total": len(site.tracks)})
                self.answer(404)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.origin = "http://127.0.0.1:%d" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def track(self, track_id):
        """The track as the Web API and the SDK's state describe it."""
        item = next((t for t in self.tracks if t["id"] == track_id), None)
        if not item:
            return None
        return {"type": "track", "id": item["id"], "name": item["name"], "uri": "spotify:track:" + item["id"],
                "artists": [{"name": item["artist"]}], "album": {"name": item["album"], "images": []},
                "duration_ms": item.get("ms", 0)}

    def note(self, event):
        with self.lock:
            self.events.append(event)

    def reported(self, kind):
        with self.lock:
            return [e for e in self.events if e.get("kind") == kind]

    def kinds(self):
        with self.lock:
            return [e.get("kind") for e in self.events]

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
