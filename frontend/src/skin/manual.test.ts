// The skin authors' manual is the only description of the format users get: every token and
// image it names must be one that some window's stylesheet really reads, the defaults it names
// must be the stylesheet's, and the places it points to in the repository must exist.
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { describe, expect, it } from 'vitest'
import { SKIN_TOKENS, skinAssetRules } from './checks'
import { SKIN_IMAGES } from './tokenTable'

const src = fileURLToPath(new URL('..', import.meta.url))
const repository = join(src, '..', '..')
const manualSource = readFileSync(join(repository, 'src', 'skins', 'skins_manual.cpp'), 'utf8')
const manual = manualSource.slice(manualSource.indexOf('R"MANUAL(') + 9, manualSource.indexOf(')MANUAL"'))
const tokensCss = readFileSync(new URL('./tokens.css', import.meta.url), 'utf8')

function sources(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name)
    if (statSync(path).isDirectory()) return sources(path)
    return /\.(svelte|css|ts)$/.test(name) && !/\.test\.ts$/.test(name) && path !== join(src, 'skin', 'tokens.css')
      ? [path]
      : []
  })
}

// A rule reads a property through var(); a script that draws (a canvas) reads it by its quoted name.
const references = (text: string) =>
  [...text.matchAll(/var\(--([a-z0-9-]+)|['"`]--([a-z0-9-]+)['"`]/g)].map((match) => match[1] ?? match[2])

/** Every custom property that a window's rules read, directly or through the defaults of the ones they read. */
function readByWindows(): Set<string> {
  const dataUrl = 'data:image/png;base64,AAAA'
  const generated = skinAssetRules([], Object.fromEntries(SKIN_IMAGES.map((name) => [name, dataUrl])), 'tint')
  const read = new Set([...sources(src).flatMap((path) => references(readFileSync(path, 'utf8'))), ...references(generated)])
  const defaults = new Map([...tokensCss.matchAll(/^\s*--([a-z0-9-]+):\s*([^;]+);/gm)].map((m) => [m[1], m[2]]))
  for (let grew = true; grew; ) {
    grew = false
    for (const name of [...read]) {
      for (const used of references(defaults.get(name) ?? '')) {
        if (!read.has(used)) {
          read.add(used)
          grew = true
        }
      }
    }
  }
  return read
}

/** The pictures some element draws: a rule is written for the picture, and every element it names is in some window. */
function picturesDrawn(): Set<string> {
  const text = sources(src)
    .map((path) => readFileSync(path, 'utf8'))
    .join('\n')
  const drawn = new Set<string>()
  for (const name of SKIN_IMAGES) {
    const rules = skinAssetRules([], { [name]: 'data:image/png;base64,AAAA' }, 'tint')
    const places = [...rules.matchAll(/\[data-picture='([a-z-]+)'\]/g)].map((m) => `data-picture="${m[1]}"`)
    const icons = [...rules.matchAll(/svg\[data-icon="([a-z]+)"\]/g)].map((m) => `data-icon="${m[1]}"`)
    if (rules !== '' && [...places, ...icons].every((hook) => text.includes(hook))) drawn.add(name)
  }
  return drawn
}

describe("the skin authors' manual", () => {
  const named = new Set([...manual.matchAll(/`([a-z0-9-]+)`/g)].map((match) => match[1]))

  it('names only tokens and images that some window draws with', () => {
    const read = readByWindows()
    const drawn = picturesDrawn()
    // icon-paint is read by the applier itself: it picks how the icon rules paint.
    const unread = [...named].filter(
      (name) =>
        (SKIN_TOKENS.has(name) && name !== 'icon-paint' && !read.has(name)) ||
        ((SKIN_IMAGES as readonly string[]).includes(name) && !drawn.has(name)),
    )
    expect(unread).toEqual([])
    expect(SKIN_IMAGES.filter((name) => !named.has(name))).toEqual([])
  })

  it.each([
    ['transport-icon-width', '26px', '26px × 20px'],
    ['transport-icon-height', '20px', '26px × 20px'],
    ['control-icon-width', '12px', '12px × 12px'],
    ['control-icon-height', '12px', '12px × 12px'],
    ['check-mark', 'transparent', '`check-mark` (domyślnie „transparent”'],
    ['clock-weight', '700', 'domyślnie 700'],
    ['title-side-width', '0px', 'domyślnie „0px”'],
    ['icon-paint', 'tint', '„tint”'],
  ])('gives --%s the default %s the stylesheet has', (name, value, phrase) => {
    expect(manual).toContain(phrase)
    expect(tokensCss).toMatch(new RegExp(`^\\s*--${name}: ${value};$`, 'm'))
  })

  it('points to an example skin and a token list that exist', () => {
    const places = [...manual.matchAll(/(?:katalogu|pliku)\s+((?:examples|frontend)\/[\w./-]+)/g)].map((m) => m[1])
    expect(places).toEqual(['examples/skins/jasny-dzien', 'frontend/src/skin/tokens.css'])
    for (const place of places) expect(existsSync(join(repository, place))).toBe(true)
    const example = JSON.parse(readFileSync(join(repository, places[0], 'skin.json'), 'utf8'))
    expect(Object.keys(example.tokens).filter((name) => !SKIN_TOKENS.has(name))).toEqual([])
  })
})
