// The tokens a skin may set, by the kind of value each accepts.
export const TOKEN_KINDS = {
  color: [
    'accent', 'accent-strong', 'accent-vivid', 'accent-bright', 'accent-pale', 'accent-dim',
    'accent-muted', 'accent-dark', 'accent-deep', 'on-accent', 'tint-1', 'tint-2', 'tint-3',
    'tint-4', 'tint-5', 'surface', 'panel', 'panel-soft', 'raised', 'button', 'button-hi',
    'button-edge', 'line', 'line-hi', 'track', 'thumb', 'thumb-edge', 'muted', 'danger',
    'danger-strong', 'danger-soft', 'danger-line', 'danger-bg', 'danger-deep', 'confirm-text',
    'light-core', 'light-edge', 'titlebar-edge', 'titlebar-text', 'control-edge', 'control-text',
    'control-hover-edge', 'close-edge', 'close-text', 'close-hover-edge', 'close-hover-text',
    'button-text', 'button-hover-edge', 'action-edge', 'action-text', 'action-hover-edge',
    'action-disabled-edge', 'action-disabled-text', 'input-edge', 'input-text', 'input-focus-edge',
    'input-placeholder', 'hint-text', 'button-disabled-text', 'button-lit-edge', 'button-lit-text',
    'label', 'status-text', 'status-text-dim', 'screen-edge', 'sheet-text', 'sheet-text-dim',
    'dialog-edge', 'dialog-text', 'dialog-text-dim', 'track-edge', 'tab-edge', 'tab-text',
    'tab-hover-text', 'tab-on-edge', 'tab-on-text', 'nav-edge', 'nav-item-edge', 'nav-item-text',
    'nav-item-hover-edge', 'nav-item-hover-text', 'nav-item-on-edge', 'nav-item-on-text', 'nav-led',
    'nav-led-edge', 'nav-led-on', 'pick-on-edge', 'pick-on-text', 'menu-edge', 'menu-text',
    'menu-hover-text', 'menu-on-text', 'rule', 'list-text', 'list-text-dim', 'list-selected-text',
    'list-selected-edge', 'list-led', 'list-led-on', 'list-loaded-text', 'playlist-edge',
    'playlist-text', 'playlist-text-dim', 'playlist-playing-text', 'lyrics-scroll-thumb',
    'lyrics-scroll-track', 'lyrics-text', 'lyrics-time', 'lyrics-hover-edge', 'lyrics-active-edge',
    'lyrics-active-text', 'check-edge', 'check-on-edge', 'check-mark', 'about-text-dim',
    'about-details-edge', 'about-link', 'about-link-hover', 'button-icon', 'meter-off',
    'progress-track-edge', 'progress-block-edge', 'progress-block-on-edge', 'thumb-grip',
    'meter-on', 'meter-peak',
  ],
  rgb: [
    'accent-rgb', 'accent-vivid-rgb', 'accent-bright-rgb', 'accent-dim-rgb', 'on-accent-rgb',
    'silver-rgb', 'highlight-rgb', 'shade-rgb', 'meter-rgb',
  ],
  paint: [
    'confirm-fill', 'window-fill', 'titlebar-fill', 'control-fill', 'control-hover-fill',
    'close-fill', 'close-hover-fill', 'button-fill', 'button-hover-fill', 'action-fill',
    'action-hover-fill', 'action-disabled-fill', 'input-fill', 'button-lit-fill', 'screen', 'sheet',
    'dialog-fill', 'slider-fill', 'thumb-fill', 'bar-fill', 'tab-fill', 'tab-on-fill', 'nav-fill',
    'nav-item-fill', 'nav-item-hover-fill', 'nav-item-on-fill', 'pick-on-fill', 'menu-fill',
    'menu-hover-fill', 'menu-on-fill', 'list', 'list-hover', 'list-selected', 'list-loaded',
    'playlist', 'playlist-hover', 'playlist-selected', 'playlist-playing', 'lyrics-fill',
    'lyrics-active-fill', 'check-fill', 'check-on-fill', 'screen-soft', 'sheet-inset', 'about-fill',
    'about-details-fill', 'progress-track-fill', 'progress-block-fill', 'progress-block-on-fill',
  ],
  shadow: [
    'titlebar-glow', 'input-bevel', 'label-glow', 'status-glow', 'dialog-bevel', 'slider-glow',
    'track-bevel', 'button-lit-glow', 'tab-bevel', 'tab-on-glow', 'tab-on-bevel', 'nav-bevel',
    'nav-item-bevel', 'nav-item-hover-bevel', 'nav-item-active-bevel', 'nav-item-on-glow',
    'nav-item-on-bevel', 'nav-led-on-glow', 'pick-on-bevel', 'menu-bevel', 'menu-on-glow',
    'heading-glow', 'rule-shadow', 'list-led-on-glow', 'list-bevel', 'playlist-bevel',
    'lyrics-bevel', 'lyrics-active-glow', 'check-bevel', 'check-on-glow', 'about-name-glow',
    'about-details-bevel', 'about-link-glow', 'progress-box-bevel', 'progress-track-bevel',
    'progress-block-bevel', 'progress-block-on-bevel', 'button-bevel', 'button-hover-bevel',
    'button-lit-bevel', 'button-active-bevel', 'control-bevel', 'control-hover-bevel',
    'control-active-bevel', 'screen-bevel', 'meter-glow', 'clock-glow',
  ],
  length: [
    'radius', 'window-radius', 'frame-width', 'frame-inset', 'corner-top-width',
    'corner-top-height', 'corner-bottom-width', 'corner-bottom-height', 'check-size',
    'progress-gap', 'progress-radius', 'titlebar-corner-width', 'title-side-width', 'slider-radius',
    'thumb-radius', 'transport-icon-width', 'transport-icon-height', 'control-icon-width',
    'control-icon-height',
  ],
  font: [
    'font', 'titlebar-font', 'font-display', 'playlist-font', 'lyrics-font',
  ],
  filter: [
    'icon-glow', 'about-logo-glow', 'icon-lit-glow',
  ],
  slice: [
    'frame-slice',
  ],
  repeat: [
    'frame-repeat',
  ],
  position: [
    'playlist-image-position',
  ],
  size: [
    'playlist-image-size',
  ],
  weight: [
    'clock-weight',
  ],
  'icon-paint': [
    'icon-paint',
  ],
} as const

// Picture names; skin/picturePlaces.ts says where each is drawn.
export const SKIN_IMAGES = [
   'backdrop', 'backdrop-main', 'screen', 'playlist', 'frame', 'thumb', 'corner-top',
   'corner-bottom', 'logo', 'titlebar-left', 'titlebar-right', 'title-side', 'icon-prev',
   'icon-play', 'icon-pause', 'icon-stop', 'icon-next', 'icon-eq', 'icon-minimize', 'icon-maximize',
   'icon-close',
] as const
