// Checks the build output against what the native asset table expects: the page and
// the two player bridge pages at the root, every other file under assets/ named
// "<module>-<8-character hash>.<ext>", and the page naming the shell's script and style.
import { readdirSync, readFileSync, statSync } from 'node:fs'
import { join, relative } from 'node:path'

const dist = new URL('../dist/', import.meta.url).pathname
const ROOT_FILES = new Set(['index.html', 'youtube-player.html', 'spotify-player.html'])
const ASSET_NAME = /^assets\/[A-Za-z0-9_-]+-[A-Za-z0-9_-]{8}\.(js|css|png|jpg)$/

function walk(folder) {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name)
    return statSync(path).isDirectory() ? walk(path) : [relative(dist, path)]
  })
}

const problems = []
const files = walk(dist)
for (const name of ROOT_FILES) if (!files.includes(name)) problems.push(`missing ${name}`)
for (const file of files) {
  if (!ROOT_FILES.has(file) && !ASSET_NAME.test(file)) problems.push(`badly named: ${file}`)
}
const page = readFileSync(join(dist, 'index.html'), 'utf8')
if (!/<meta charset="UTF-8"/i.test(page)) problems.push('index.html declares no UTF-8')
if (!/<script type="module" crossorigin src="\/assets\/index-[A-Za-z0-9_-]{8}\.js">/.test(page)) problems.push('index.html does not load the shell script')
if (!/<link rel="stylesheet" crossorigin href="\/assets\/index-[A-Za-z0-9_-]{8}\.css">/.test(page)) problems.push('index.html does not load the shell style sheet')
for (const [, path] of page.matchAll(/(?:src|href)="\/([^"]+)"/g)) {
  if (!files.includes(path)) problems.push(`index.html names a missing file: ${path}`)
}

if (problems.length > 0) {
  console.error(problems.join('\n'))
  process.exit(1)
}
console.log(`dist: ${files.length} files, names as expected`)
