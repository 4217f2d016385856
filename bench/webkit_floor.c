/* The floor of the rendering engine on this machine: a bare GTK window with one WebKitGTK view
 * showing a one-line page, and optionally three more views sharing its web process, as the player's
 * windows do. Prints "loaded <CLOCK_MONOTONIC seconds>" when the first page has finished loading.
 * The engine is set up as the player sets it up (renderer, cache model), so the difference is the
 * player's own.
 *
 * Usage: webkit_floor [views] [--tick HZ] [--bars] [--transparent] [--policy always|never]
 *                     [--size W H] [--list ROWS X Y W H] [--picture KIND X Y W H] [--page DIR SCRIPT]
 *                     [--zoom Z]
 *   --tick HZ      the page changes its text (or its bars) HZ times a second, on its own clock
 *   --bars         what changes is a 24 × 16 grid of glowing segments instead of one line of text
 *   --transparent  an RGBA window with a clear view background, as the player's windows are
 *   --policy       the view's hardware acceleration policy (default: on demand, as before)
 *   --size         the window's size (default 440 × 195, the main window's)
 *   --list         the page is one scrolling box at (X, Y), W × H CSS px, of ROWS one-line rows of
 *                  text, all of them in the page: the least a web view does to show a long list
 *                  that a wheel scrolls (the playlist's notch is measured against it)
 *   --picture KIND X Y W H
 *                  the page is one element at (X, Y), W × H CSS px (the view is not zoomed), showing
 *                  at the tick's rate the picture that KIND names, drawn the least costly way a page
 *                  can: "bars" (a 24 × 16 grid of segments in five kinds), "scope" (a line of 128
 *                  points over three fading older ones), "waterfall" (14 filled outlines of 24 levels)
 *                  and "canvas" (a full 2D frame: black, 24 bars and a ring added in light) each drawn
 *                  into one canvas of the element's size; "logo" (an image whose glow, size and
 *                  opacity follow a level, under scan lines, a moving sweep and a vignette, as CSS)
 *   --page DIR SCRIPT
 *                  the view shows the player's own built page (DIR: the frontend's dist folder, served
 *                  under the player's scheme as the player serves it) with SCRIPT put in at document
 *                  start before any of the page's scripts: the benchmark's stand-in for the player's
 *                  bridge, which answers the page in the page itself (bench/page_replay.js)
 *   --zoom Z       the view's own zoom level (the page's CSS zoom, taken out, is put there instead) */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <webkit2/webkit2.h>

static const char PAGE_HEAD[] =
    "<!doctype html><html><head><style>body{margin:0;background:#000;color:#3c3;font:38px monospace}"
    "rect{fill:#132}rect.on{fill:#3f6;filter:drop-shadow(0 0 2px #3f6)}svg{width:220px;height:100px}"
    "</style></head><body><div id=app>Nuvra 00:00</div>";
static const char PAGE_SCRIPT[] =
    "<script>const hz=%d, bars=%d; const app=document.getElementById('app'); let n=0; let rects=[];"
    "if(bars){const ns='http://www.w3.org/2000/svg'; const s=document.createElementNS(ns,'svg');"
    "s.setAttribute('viewBox','0 0 96 48'); for(let c=0;c<24;c++)for(let r=0;r<16;r++){"
    "const e=document.createElementNS(ns,'rect'); e.setAttribute('x',c*4+.4); e.setAttribute('y',r*3+.5);"
    "e.setAttribute('width',3.2); e.setAttribute('height',2.2); s.appendChild(e); rects.push(e)}"
    "document.body.appendChild(s)}"
    "if(hz>0)setInterval(()=>{n++; if(bars){for(let c=0;c<24;c++){const l=Math.round(8+7*Math.sin(n/5+c));"
    "for(let r=0;r<16;r++)rects[c*16+r].setAttribute('class',16-r<=l?'on':'')}}"
    "else app.textContent='Nuvra '+String(Math.floor(n/60)).padStart(2,'0')+':'+String(n%%60).padStart(2,'0')"
    "},1000/hz)</script></body></html>";

/* ROWS rows of 28 px, as the playlist's, in a plain scrolling box; smooth scrolling is off, as the
 * player has it, so a wheel notch is one step. Its bar is a plain 8 px thumb that stays drawn, as the
 * playlist's: the engine's own overlay bar shows when the pointer enters and fades out over about three
 * seconds after each scroll, repainting the box at every frame, which is no part of a list's floor. */
static const char LIST_PAGE[] =
    "<!doctype html><html><head><meta charset=utf-8><style>html,body{margin:0;background:transparent}"
    "#list{position:absolute;left:%dpx;top:%dpx;width:%dpx;height:%dpx;overflow-y:auto;background:#101418;"
    "color:#cde;font:15px sans-serif}#list div{height:28px;line-height:28px;padding:0 10px;white-space:nowrap;"
    "overflow:hidden;text-overflow:ellipsis}#list::-webkit-scrollbar{width:8px}"
    "#list::-webkit-scrollbar-track{background:transparent}#list::-webkit-scrollbar-thumb{background:#345;"
    "border-radius:4px}</style></head><body><div id=list></div><script>"
    "const list=document.getElementById('list'); const rows=[];"
    "for(let i=0;i<%d;i++)rows.push('<div>'+String(i+1).padStart(4,' ')+'. Piosenka o \u0142\u0105ce numer '+i+"
    "'</div>'); list.innerHTML=rows.join('');</script></body></html>";

/* Each picture draws one frame f(n) at every tick; the canvas has the element's size in pixels. */
static const char PICTURE_PAGE[] =
    "<!doctype html><html><head><meta charset=utf-8><style>html,body{margin:0;background:#000}"
    "#box{position:absolute;left:%dpx;top:%dpx;width:%dpx;height:%dpx;overflow:hidden}canvas{display:block}"
    ".logo{position:absolute;inset:0;display:grid;place-items:center;overflow:hidden;--pulse:.82}"
    ".logo img{position:absolute;inset:4%%;width:92%%;height:92%%;object-fit:contain;opacity:calc(var(--pulse) - .1);"
    "transform:scale(calc(.9 + (var(--pulse) - .82)*.3));filter:drop-shadow(0 0 calc(var(--pulse)*8px) rgb(0 255 102/.6))}"
    ".scan,.sweep,.vig{position:absolute;inset:0;pointer-events:none}"
    ".scan{background:repeating-linear-gradient(rgb(0 0 0/.35) 0 1px,transparent 1px 3px)}"
    ".sweep{background:linear-gradient(transparent 0%%,rgb(0 255 102/.12) 50%%,transparent 100%%);height:30%%;"
    "animation:sweep 2.4s linear infinite}@keyframes sweep{from{transform:translateY(-100%%)}to{transform:translateY(340%%)}}"
    ".vig{background:radial-gradient(ellipse at center,transparent 55%%,rgb(0 0 0/.7) 100%%)}"
    "</style></head><body><div id=box></div><script>"
    "const kind='%s', hz=%d; const box=document.getElementById('box'); let n=0, draw=()=>{};"
    "const W=box.clientWidth*devicePixelRatio, H=box.clientHeight*devicePixelRatio;"
    "if(kind==='logo'){box.innerHTML='<div class=logo><img alt=\"\"><span class=scan></span><span class=sweep></span>"
    "<span class=vig></span></div>'; const c=document.createElement('canvas'); c.width=c.height=256; const g=c.getContext('2d');"
    "g.strokeStyle='#3f6'; g.lineWidth=14; g.beginPath(); g.arc(128,128,100,0,7); g.stroke();"
    "for(let i=0;i<7;i++){g.fillStyle='#3f6'; g.fillRect(70+i*17,128-20-(i%%3)*15,9,40+(i%%3)*30)}"
    "box.querySelector('img').src=c.toDataURL(); const l=box.querySelector('.logo');"
    "draw=()=>l.style.setProperty('--pulse',String(.82+.25+.25*Math.sin(n/4)))}"
    "else{const cv=document.createElement('canvas'); cv.width=W; cv.height=H; cv.style.width='100%%'; cv.style.height='100%%';"
    "box.appendChild(cv); const g=cv.getContext('2d'); const lv=(c,k)=>.5+.45*Math.sin(k/5+c*.7);"
    "if(kind==='bars'){const fills=['rgb(0 255 102/.12)','#3f6','rgb(0 255 102/.42)','rgb(0 255 102/.22)','#bfc'];"
    "draw=()=>{g.clearRect(0,0,W,H); const sx=W/96, sy=H/48; const lists=[[],[],[],[],[]];"
    "for(let c=0;c<24;c++){const l=Math.round(16*lv(c,n)), p=Math.min(16,l+2); for(let s=1;s<=16;s++)"
    "lists[s===p&&s>l?4:s<=l?1:s<=l+1?2:s<=l+2?3:0].push([c*4+.4,(16-s)*3+.5])}"
    "lists.forEach((list,k)=>{if(!list.length)return; g.beginPath(); for(const[x,y]of list)g.rect(x*sx,y*sy,3.2*sx,2.2*sy);"
    "g.fillStyle=fills[k]; g.fill()})}}"
    "else if(kind==='scope'){draw=()=>{g.clearRect(0,0,W,H); g.lineJoin='round'; g.strokeStyle='#3f6'; g.lineWidth=1;"
    "for(let k=3;k>=0;k--){g.globalAlpha=k?.26/k:1; g.beginPath(); for(let i=0;i<128;i++){const y=.5-.46*Math.sin(i/9+(n-k)/3)*Math.cos((n-k)/7);"
    "i?g.lineTo(i/127*W,y*H):g.moveTo(0,y*H)} g.stroke()} g.globalAlpha=1}}"
    "else if(kind==='waterfall'){draw=()=>{g.clearRect(0,0,W,H); g.fillStyle='rgb(0 255 102/.28)'; g.strokeStyle='#3f6'; g.lineWidth=1;"
    "for(let r=13;r>=0;r--){const m=r/13, w=1-.44*m, x0=(1-w)/2, b=.99-.51*m, h=.34*(1-.5*m); g.globalAlpha=1-.82*m; g.beginPath();"
    "g.moveTo(x0*W,b*H); for(let c=0;c<24;c++)g.lineTo((x0+w*c/23)*W,(b-lv(c,n-r)*h)*H); g.lineTo((x0+w)*W,b*H); g.closePath();"
    "g.fill(); g.stroke()} g.globalAlpha=1}}"
    "else{draw=()=>{g.globalCompositeOperation='source-over'; g.fillStyle='#000'; g.fillRect(0,0,W,H);"
    "g.globalCompositeOperation='lighter'; for(let c=0;c<24;c++){const h=lv(c,n)*H*.8; g.fillStyle='hsl('+(c*15+n)%%360+' 90%% 55%%)';"
    "g.fillRect(c*W/24+2,H-h,W/24-4,h)} g.strokeStyle='#6cf'; g.lineWidth=6; g.beginPath();"
    "g.arc(W/2,H/2,Math.min(W,H)*(.25+.1*lv(0,n)),0,7); g.stroke(); g.globalCompositeOperation='source-over'}}}"
    "draw(); if(hz>0)setInterval(()=>{n++; draw()},1000/hz)</script></body></html>";

/* The player's scheme, served from a folder: the built page's files as the player embeds them. */
static const char* page_dir = NULL;

static const char* content_type(const char* path) {
  static const char* types[][2] = {{".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"},
                                   {".svg", "image/svg+xml"}, {".png", "image/png"}, {".json", "application/json"},
                                   {".woff2", "font/woff2"}, {".woff", "font/woff"}, {".ttf", "font/ttf"},
                                   {".jpg", "image/jpeg"}, {".webp", "image/webp"}, {".wasm", "application/wasm"}};
  const char* dot = strrchr(path, '.');
  for (size_t i = 0; dot && i < sizeof types / sizeof types[0]; i++)
    if (!strcmp(dot, types[i][0])) return types[i][1];
  return "application/octet-stream";
}

static void on_scheme(WebKitURISchemeRequest* request, gpointer data) {
  (void)data;
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!path || !*path || !strcmp(path, "/")) path = "/index.html";
  char* file = g_build_filename(page_dir, path, NULL);
  gchar* bytes = NULL;
  gsize size = 0;
  if (strstr(path, "..") || !g_file_get_contents(file, &bytes, &size, NULL)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  } else {
    GInputStream* stream = g_memory_input_stream_new_from_data(bytes, (gssize)size, g_free);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, (gint64)size);
    webkit_uri_scheme_response_set_content_type(response, content_type(path));
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
  }
  g_free(file);
}

static void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)view;
  (void)data;
  if (event != WEBKIT_LOAD_FINISHED) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  printf("loaded %.6f\n", (double)now.tv_sec + (double)now.tv_nsec / 1e9);
  fflush(stdout);
}

int main(int argc, char** argv) {
  setenv("GDK_BACKEND", "x11", 0);
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  gtk_init(&argc, &argv);
  webkit_web_context_set_cache_model(webkit_web_context_get_default(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  int views = 1, tick = 0, bars = 0, transparent = 0, width = 440, height = 195;
  int list_rows = 0, box[4] = {0, 0, 0, 0};
  const char* picture = NULL;
  gchar* page_script = NULL;
  double zoom = 1;
  WebKitHardwareAccelerationPolicy policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--tick") && i + 1 < argc) tick = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--bars")) bars = 1;
    else if (!strcmp(argv[i], "--transparent")) transparent = 1;
    else if (!strcmp(argv[i], "--size") && i + 2 < argc) {
      width = atoi(argv[++i]);
      height = atoi(argv[++i]);
    } else if (!strcmp(argv[i], "--list") && i + 5 < argc) {
      list_rows = atoi(argv[++i]);
      for (int k = 0; k < 4; k++) box[k] = atoi(argv[++i]);
    }
    else if (!strcmp(argv[i], "--picture") && i + 5 < argc) {
      picture = argv[++i];
      for (int k = 0; k < 4; k++) box[k] = atoi(argv[++i]);
    }
    else if (!strcmp(argv[i], "--zoom") && i + 1 < argc) zoom = atof(argv[++i]);
    else if (!strcmp(argv[i], "--page") && i + 2 < argc) {
      page_dir = argv[++i];
      if (!g_file_get_contents(argv[++i], &page_script, NULL, NULL)) {
        fprintf(stderr, "cannot read %s\n", argv[i]);
        return 2;
      }
    }
    else if (!strcmp(argv[i], "--policy") && i + 1 < argc) {
      const char* p = argv[++i];
      policy = !strcmp(p, "never") ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                   : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
    } else views = atoi(argv[i]);
  }
  char page[16384];
  if (picture) {
    snprintf(page, sizeof page, PICTURE_PAGE, box[0], box[1], box[2], box[3], picture, tick);
  } else if (list_rows > 0) {
    snprintf(page, sizeof page, LIST_PAGE, box[0], box[1], box[2], box[3], list_rows);
  } else {
    snprintf(page, sizeof page, "%s", PAGE_HEAD);
    snprintf(page + strlen(page), sizeof page - strlen(page), PAGE_SCRIPT, tick, bars);
  }
  if (page_dir) {
    /* The player's own setting for its pages' scripts (app/run.cpp), which the web process inherits. */
    setenv("JSC_useFTLJIT", "0", 0);
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "nuvra-app", on_scheme, NULL, NULL);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "nuvra-app");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "nuvra-app");
  }
  WebKitWebView* first = NULL;
  for (int i = 0; i < views; i++) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_window_set_title(GTK_WINDOW(window), "webkit_floor");
    if (transparent) {
      GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window));
      if (visual) gtk_widget_set_visual(window, visual);
      gtk_widget_set_app_paintable(window, TRUE);
    }
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, policy);
    webkit_settings_set_enable_smooth_scrolling(settings, FALSE);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (page_script) {
      WebKitUserScript* script = webkit_user_script_new(page_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
      webkit_user_content_manager_add_script(content, script);
      webkit_user_script_unref(script);
    }
    GtkWidget* view = first ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first, "settings",
                                                      settings, "user-content-manager", content, NULL))
                            : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings,
                                                      "user-content-manager", content, NULL));
    g_object_unref(content);
    g_object_unref(settings);
    if (transparent) {
      GdkRGBA clear = {0, 0, 0, 0};
      webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &clear);
    }
    if (!first) {
      first = WEBKIT_WEB_VIEW(view);
      g_signal_connect(view, "load-changed", G_CALLBACK(on_load), NULL);
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    if (zoom != 1) webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view), zoom);
    if (page_dir)
      webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "nuvra-app://app/index.html");
    else
      webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, "about:blank");
    gtk_widget_show_all(window);
  }
  g_signal_connect(gtk_widget_get_toplevel(GTK_WIDGET(first)), "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_main();
  return 0;
}
