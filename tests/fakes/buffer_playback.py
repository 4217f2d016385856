"""The sound of the stand-in players of the video site and of Spotify, as a script each one's
player script takes in: `BufferPlayback` plays one file at a time from a buffer decoded whole."""

BUFFER_PLAYBACK = r"""
// The sound of a stand-in player: one file at a time, fetched and decoded whole and played from the
// buffer through the web engine's audio graph, not through a media element. WebKitGTK's media
// element, fetching a file over HTTP, now and then kept its clock still or lost the end of the file
// after a seek on a loaded machine, and the file never ended; a buffer source ends when its sound
// does. Decoding a whole file is quick when the file is light (mono, 8 kHz).
//
// tell(what, error) hears 'loading', 'playing', 'paused' and 'ended', 'failed' when a file could not
// be fetched or decoded, and 'refused' when the web engine would not let the sound out.
class BufferPlayback {
  constructor(tell) {
    this.tell = tell;
    this.context = new AudioContext();
    this.gain = this.context.createGain();
    this.gain.connect(this.context.destination);
    this.buffer = null;    // the loaded file's sound
    this.source = null;    // what plays the buffer, while it plays
    this.offset = 0;       // where it plays from (seconds), or where it stands while it does not
    this.started = 0;      // the context's time at the buffer's start, while it plays
    this.wanted = false;   // play once the buffer is decoded; false once paused
    this.loads = 0;
  }
  halt() {
    const source = this.source;
    if (!source) return false;
    this.offset = this.position();
    this.source = null;
    source.onended = null;
    source.stop();
    return true;
  }
  begin(at) {
    this.halt();
    const source = this.context.createBufferSource();
    source.buffer = this.buffer;
    source.connect(this.gain);
    source.onended = () => {
      if (this.source !== source) return;
      this.source = null;
      this.offset = this.buffer.duration;
      this.tell('ended');
    };
    this.offset = Math.max(0, Math.min(at, this.buffer.duration));
    this.started = this.context.currentTime - this.offset;
    source.start(0, this.offset);
    this.source = source;
    this.context.resume().catch((e) => this.tell('refused', e));
    this.tell('playing');
  }
  // Drops the loaded file (and a load on its way).
  clear() {
    ++this.loads;
    this.halt();
    this.buffer = null;
    this.offset = 0;
  }
  // Fetches and decodes the file at `url`, then plays it from its start unless paused meanwhile.
  load(url) {
    this.clear();
    const load = this.loads;
    this.wanted = true;
    this.tell('loading');
    fetch(url)
      .then((answer) => answer.arrayBuffer())
      .then((data) => this.context.decodeAudioData(data))
      .then((buffer) => {
        if (load !== this.loads) return;
        this.buffer = buffer;
        if (this.wanted) this.begin(0);
        else this.tell('paused');
      })
      .catch((e) => this.tell('failed', e));
  }
  play() {
    this.wanted = true;
    if (this.buffer && !this.source) this.begin(this.ended ? 0 : this.offset);
  }
  pause() {
    this.wanted = false;
    if (this.halt()) this.tell('paused');
  }
  stop() {
    this.pause();
    this.offset = 0;
  }
  seek(seconds) {
    if (!this.buffer) return;
    if (this.source) this.begin(seconds);
    else this.offset = Math.max(0, Math.min(seconds, this.buffer.duration));
  }
  get volume() { return this.gain.gain.value; }
  set volume(value) { this.gain.gain.value = Math.max(0, Math.min(1, value)); }
  // Played out to the end, and not started again.
  get ended() { return !!this.buffer && !this.source && this.offset >= this.buffer.duration; }
  position() {
    if (!this.buffer) return 0;
    if (!this.source) return this.offset;
    return Math.max(0, Math.min(this.buffer.duration, this.context.currentTime - this.started));
  }
  duration() { return this.buffer ? this.buffer.duration : 0; }
}
"""
