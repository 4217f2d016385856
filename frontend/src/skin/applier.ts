import type { Skin } from '../records/skins'
import { errorText, inFramework, invoke, listen } from '../shell/framework'
import { logMessage } from '../shell/log'
import {
  SKIN_TOKENS,
  frameScale,
  skinAssetRules,
  tokenAccepted,
} from './checks'

const DEFAULT_SCALE = 0.625
let baseScale: number | null = null

const cssSupports = (property: string, value: string): boolean =>
  typeof CSS !== 'undefined' && CSS.supports(property, value)

export function addSkinCorners(): void {
  const app = document.getElementById('app')
  if (!app || app.querySelector(':scope > .skin-corners')) return
  const corners = document.createElement('div')
  corners.className = 'skin-corners'
  corners.setAttribute('aria-hidden', 'true')
  for (const place of ['top-left', 'top-right', 'bottom-left', 'bottom-right']) {
    const span = document.createElement('span')
    span.className = place
    corners.append(span)
  }
  app.append(corners)
}

function pixels(style: CSSStyleDeclaration, property: string): number {
  const value = parseFloat(style.getPropertyValue(property))
  return Number.isFinite(value) ? value : 0
}

export function updateScale(): void {
  const body = document.body
  if (!body) return
  const root = document.documentElement
  if (baseScale === null) {
    const read = parseFloat(getComputedStyle(root).getPropertyValue('--scale'))
    baseScale = Number.isFinite(read) ? read : DEFAULT_SCALE
  }
  const style = getComputedStyle(body)
  const sum = (...names: string[]) => names.reduce((total, name) => total + pixels(style, name), 0)
  const frame = {
    horizontal: sum('border-left-width', 'border-right-width', 'padding-left', 'padding-right'),
    vertical: sum('border-top-width', 'border-bottom-width', 'padding-top', 'padding-bottom'),
  }
  const scale = frameScale(baseScale, frame, { width: window.innerWidth, height: window.innerHeight })
  if (scale === null) root.style.removeProperty('--scale')
  else root.style.setProperty('--scale', String(scale))
}

export function applySkin(skin: Skin | null | undefined): void {
  const root = document.documentElement
  const merged: Record<string, unknown> = { ...(skin?.tokens ?? {}), ...(skin?.glass ?? {}) }
  for (const [name, kind] of SKIN_TOKENS) {
    const value = merged[name]
    if (typeof value === 'string' && tokenAccepted(kind, value, cssSupports)) {
      root.style.setProperty(`--${name}`, value)
    } else {
      root.style.removeProperty(`--${name}`)
    }
  }
  const images = skin?.images ?? {}
  let style = document.getElementById('skin-assets')
  if (!style) {
    style = document.createElement('style')
    style.id = 'skin-assets'
    document.head.append(style)
  }
  const paint = merged['icon-paint'] === 'image' ? 'image' : 'tint'
  style.textContent = skinAssetRules(Array.isArray(skin?.fonts) ? skin.fonts : [], images, paint)
  root.dataset.skin = skin?.id ?? ''
  updateScale()
  root.dataset.glass = skin?.glass ? 'on' : ''
}

/** Started once by the boot; it never fails, its failures are logged. */
export async function startSkin(): Promise<void> {
  try {
    addSkinCorners()
    const observer = new ResizeObserver(() => updateScale())
    observer.observe(document.documentElement)
    if (document.body) observer.observe(document.body)
    if (!inFramework()) return
    await listen('skin:changed', (skin) => applySkin(skin))
    applySkin(await invoke('skin_active'))
  } catch (error) {
    logMessage('warn', `nie mogę wczytać skórki: ${errorText(error)}`)
  }
}
