/** `handoff_start`: what the phone dialog shows while the queue is offered to a phone. */
export interface HandoffOffer {
  name: string
  /** The QR code as SVG text. */
  qr: string
  address: string
  tracks: number
  skipped: number
}
