// Prints the cassette's paper label on a 2-D canvas in label millimetres, 16 pixels each.
import { fitLine, labelLines, type CassetteLabel, type Measure, type PrintTexts } from './cassetteLabel'

export const LABEL_PX_PER_MM = 16
export const LABEL_LEFT = -45.4
export const LABEL_TOP = 27
export const LABEL_WIDTH_PX = 1453
export const LABEL_HEIGHT_PX = 656

const CONDENSED = '"Arial Narrow", "Helvetica Neue", Arial, sans-serif'
const SERIF = 'Georgia, "Times New Roman", serif'

const px = (x: number) => (x - LABEL_LEFT) * LABEL_PX_PER_MM
const py = (y: number) => (LABEL_TOP - y) * LABEL_PX_PER_MM

const RECTANGLES: Array<[number, number, number, number, string]> = [
  [-45.4, 12.2, 90.8, 18.9, '#081b19'],
  [-45.4, 13, 90.8, 0.85, '#dd2020'],
  [30.4, 8.6, 15, 6.5, '#e12020'],
  [-45.4, -6.3, 90.8, 7.7, '#cd7114'],
  [-45.4, -5.75, 90.8, 0.6, '#d4211d'],
  [-42, 23.2, 13.7, 7.3, '#0a201e'],
]

function condensed(size: number): string {
  return `bold ${size * LABEL_PX_PER_MM}px ${CONDENSED}`
}

/** Character widths in millimetres as the canvas measures them. */
export function canvasMeasure(context: CanvasRenderingContext2D): Measure {
  return (text, size) => {
    context.font = condensed(size)
    return context.measureText(text).width / LABEL_PX_PER_MM
  }
}

function drawSpaced(context: CanvasRenderingContext2D, text: string, x: number, y: number, spacing: number): void {
  let at = x
  for (const character of text) {
    context.fillText(character, at, y)
    at += context.measureText(character).width + spacing * LABEL_PX_PER_MM
  }
}

function spacedWidth(context: CanvasRenderingContext2D, text: string, spacing: number): number {
  const characters = [...text]
  const glyphs = characters.reduce((sum, character) => sum + context.measureText(character).width, 0)
  return glyphs + spacing * LABEL_PX_PER_MM * Math.max(0, characters.length - 1)
}

export function printLabel(canvas: HTMLCanvasElement, label: CassetteLabel, print: PrintTexts): void {
  canvas.width = LABEL_WIDTH_PX
  canvas.height = LABEL_HEIGHT_PX
  const context = canvas.getContext('2d')
  if (!context) return
  context.fillStyle = '#c2aa86'
  context.fillRect(0, 0, LABEL_WIDTH_PX, LABEL_HEIGHT_PX)
  for (const [x, y, w, h, colour] of RECTANGLES) {
    context.fillStyle = colour
    context.fillRect(px(x), py(y), w * LABEL_PX_PER_MM, h * LABEL_PX_PER_MM)
  }

  context.fillStyle = '#d0c6a4'
  // The side text is set at 3.35 mm, smaller only when a language's word would leave its box.
  context.font = `${3.35 * LABEL_PX_PER_MM}px ${SERIF}`
  const sideWidth = context.measureText(print.sideA).width
  const sideLimit = 12.7 * LABEL_PX_PER_MM
  if (sideWidth > sideLimit) context.font = `${(3.35 * sideLimit) / sideWidth * LABEL_PX_PER_MM}px ${SERIF}`
  context.textAlign = 'center'
  context.textBaseline = 'middle'
  context.fillText(print.sideA, px(-35.15), py(19.55))

  context.strokeStyle = '#696652'
  context.lineWidth = 0.14 * LABEL_PX_PER_MM
  for (const y of [22.2, 18.4, 14.6]) {
    context.beginPath()
    context.moveTo(px(-26), py(y))
    context.lineTo(px(38.5), py(y))
    context.stroke()
  }

  context.save()
  context.beginPath()
  context.rect(px(-25.8), py(26.8), 64.3 * LABEL_PX_PER_MM, 12.8 * LABEL_PX_PER_MM)
  context.clip()
  context.fillStyle = '#4b4d40'
  context.textAlign = 'left'
  context.textBaseline = 'alphabetic'
  const lines = labelLines(label, print, canvasMeasure(context))
  lines.forEach((line, i) => {
    context.font = condensed(line.size)
    drawSpaced(context, line.text, px(-25.4), py([23.3, 19.5, 15.7][i]), 0.25)
  })
  context.restore()

  context.fillStyle = '#514122'
  context.font = condensed(5.2)
  context.textAlign = 'left'
  context.textBaseline = 'middle'
  const width = spacedWidth(context, print.name, 0.8)
  drawSpaced(context, print.name, px(0) - width / 2, py(-11.9), 0.8)
}

export { fitLine }
