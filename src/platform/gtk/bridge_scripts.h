#pragma once
// Scripts the framework puts into our own pages. Both run at document start, in the top frame only,
// and only on pages of our scheme: a sub-frame or another origin never gets them.
//
// The native message handler lives in an isolated script world ("nuvra-bridge"), so page scripts and
// frames cannot reach it directly. The main-world shim below forwards each call to the isolated
// world with window.postMessage; the isolated side accepts only messages whose source is its own
// top-level window, which a frame of another origin cannot forge.
//
// Answers come back the way events do: the program runs a script in the page's main world
// (kAnswerCall), so the page takes answers and events in the order the program sent them. An
// answer that came back through the isolated world would wait for a window message, a task of
// its own, and an event sent after it would overtake it. Each page names itself with a random
// token in its calls, so an answer to a page that has since been replaced resolves nothing.
#include <string>

namespace nuvra::platform::gtk {

inline constexpr const char* kBridgeWorld = "nuvra-bridge";
inline constexpr const char* kHandlerName = "nuvra";
// Links the user followed in our own top-level page; only the isolated world can post to it.
inline constexpr const char* kLinkHandlerName = "nuvraLink";

// Runs in the isolated world.
inline constexpr const char* kIsolatedBridge = R"JS(
(() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.nuvra;
  if (!handler) return;
  // A link the user clicks (or activates by key) in this page opens in the user's browser. Only
  // a real user action counts (isTrusted), only here in the top frame (a frame's clicks never reach
  // this window), only for web addresses, and only when the page did not handle the click itself.
  const links = window.webkit.messageHandlers.nuvraLink;
  window.addEventListener('click', (ev) => {
    if (!ev.isTrusted || ev.defaultPrevented || ev.button !== 0 || !links) return;
    const path = typeof ev.composedPath === 'function' ? ev.composedPath() : [];
    const a = path.find((n) => n && n.nodeName === 'A' && n.href);
    if (!a) return;
    let url;
    try { url = new URL(a.href, document.baseURI); } catch (e) { return; }
    if (url.protocol !== 'http:' && url.protocol !== 'https:') return;
    ev.preventDefault();
    links.postMessage(url.href);
  });
  window.addEventListener('message', (ev) => {
    if (ev.source !== window) return;
    const d = ev.data;
    if (!d || d.__nuvra !== 'call' || typeof d.body !== 'string' || typeof d.page !== 'string' ||
        !Number.isSafeInteger(d.id)) return;
    handler.postMessage({ page: d.page, id: d.id, body: d.body });
  });
})();
)JS";

// Runs in the page's world; %LABEL%, %VERSION% and %GL_ADAPTER% (the display's GL adapter, or "")
// are filled in as JSON strings, %SOFTWARE_GL% as true or false (true only in test builds asked for
// it: WebGL2 may then run on the processor).
inline constexpr const char* kMainShim = R"JS(
(() => {
  const pending = new Map();
  let next = 1;
  const page = Array.from(crypto.getRandomValues(new Uint32Array(4)), (n) => n.toString(36)).join('-');
  Object.defineProperty(window, '__nuvra_answer', {
    value: (to, id, reply) => {
      if (to !== page) return;
      const p = pending.get(id);
      if (!p) return;
      pending.delete(id);
      p(reply);
    },
    configurable: false, writable: false,
  });
  const post = (body) => new Promise((resolve) => {
    const id = next++;
    pending.set(id, resolve);
    window.postMessage({ __nuvra: 'call', page, id, body: String(body) }, '*');
  });
  const nuvra = { postMessage: post };
  try {
    Object.defineProperty(window, 'webkit', {
      value: Object.freeze({ messageHandlers: Object.freeze({ nuvra }) }),
      configurable: false, writable: false,
    });
  } catch (e) { /* the page still has __NUVRA__.post */ }
  window.__NUVRA__ = Object.freeze({ label: %LABEL%, version: %VERSION%, platform: 'linux',
    glAdapter: %GL_ADAPTER%, softwareGl: %SOFTWARE_GL%, post });
  if (!window.__nuvra_event) {
    window.__nuvra_event = () => {};
  }
  // A large payload arrives whole (`base` 0), or as the one it follows (part `base`) with the first
  // `kept` elements of one array taken over: `keys` lead to the array from the top, and `text`
  // holds the payload with only the array's other elements (platform/event_parts.h; kPartCall below
  // calls this). False when the payload to build on is not here: the native side then sends the
  // latest payload whole.
  const payloads = new Map();
  Object.defineProperty(window, '__nuvra_event_part', {
    value: (name, part, base, keys, kept, text, source) => {
      const value = JSON.parse(text);
      if (base !== 0) {
        const last = payloads.get(name);
        let had = last && last.part === base ? last.value : undefined;
        let now = value, holder = null;
        for (const key of keys) {
          holder = now;
          had = had == null ? undefined : had[key];
          now = now == null ? undefined : now[key];
        }
        if (!Array.isArray(had) || !Array.isArray(now) || had.length < kept) {
          payloads.delete(name);
          return false;
        }
        const joined = had.slice(0, kept).concat(now);
        if (holder) holder[keys[keys.length - 1]] = joined;
        payloads.set(name, { part, value: holder ? value : joined });
      } else {
        payloads.set(name, { part, value });
      }
      window.__nuvra_event(name, payloads.get(name).value, source);
      return true;
    },
    configurable: false, writable: false,
  });
})();
)JS";

// The two functions every event is delivered through (platform/event_parts.h), called with the
// payload's text as an argument: the engine compiles each once, where a script with the payload in
// it would be compiled, and kept in the engine's cache of scripts, for every event.
// A small payload: name, text (JSON, empty for none), source.
inline constexpr const char* kEventCall =
    "if (window.__nuvra_event) window.__nuvra_event(name, text === '' ? null : JSON.parse(text), source);";
// A large payload, whole or in parts: name, part, base, keys (a JSON array), kept, text, source.
inline constexpr const char* kPartCall =
    "return window.__nuvra_event_part ? "
    "window.__nuvra_event_part(name, part, base, JSON.parse(keys), kept, text, source) : false;";
// The answer to a call, on the same road as the events: page (the caller's token), id (its call),
// text (the answer's envelope).
inline constexpr const char* kAnswerCall = "if (window.__nuvra_answer) window.__nuvra_answer(page, id, text);";

}  // namespace nuvra::platform::gtk
