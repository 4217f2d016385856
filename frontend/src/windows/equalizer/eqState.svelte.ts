import { errorText, inFramework, invoke } from '../../shell/framework'
import { logMessage } from '../../shell/log'
import { Subscriptions } from '../../shell/subscriptions'
import { matchPreset, parametersAtDefaults, type EqPreset } from './eq'
import { positionToFrequency, positionToGain, positionToQuality } from './eqMapping'

const ATTEMPTS = 100
const PAUSE_MS = 30
const HINT_MS = 1600

/** The equaliser window's copy of the equaliser; every change goes to the engine at once. */
export class EqState {
  on = $state(false)
  preamp = $state(0)
  gains: number[] = $state([])
  bands: number[] = $state([])
  qualities: number[] = $state([])
  // The defaults come whole from the engine; the three lists above change band by band.
  defaultBands: number[] = $state.raw([])
  defaultQualities: number[] = $state.raw([])
  minHz = $state(20)
  maxHz = $state(20000)
  minQ = $state(0.1)
  maxQ = $state(10)
  selected = $state(0)
  range = $state(12)
  grip = $state(100)
  round = $state(false)
  menuOpen = $state(false)
  hint: string | null = $state(null)

  private hintTimer: ReturnType<typeof setTimeout> | undefined
  private readonly events = new Subscriptions()
  private disposed = false

  get preset(): EqPreset | null {
    if (!parametersAtDefaults(this.bands, this.qualities, this.defaultBands, this.defaultQualities)) return null
    return matchPreset(this.gains)
  }

  start(): void {
    if (!inFramework()) return
    void this.events.follow('settings:grip', (grip) => (this.grip = grip))
    void this.events.follow('settings:thumb', (round) => (this.round = round))
    void this.load()
  }

  dispose(): void {
    this.disposed = true
    this.events.stop()
    clearTimeout(this.hintTimer)
  }

  private async load(): Promise<void> {
    try {
      for (let attempt = 0; attempt < ATTEMPTS && !this.disposed; attempt += 1) {
        const [state, snapshot] = await Promise.all([
          invoke('eq_state'),
          invoke('settings_snapshot'),
        ])
        if (state) {
          this.on = state.on
          this.preamp = state.preamp
          this.gains = state.gains
          this.bands = state.bands
          this.qualities = state.qualities
          this.defaultBands = state.default_bands
          this.defaultQualities = state.default_qualities
          this.range = state.range
          this.minHz = state.min_hz
          this.maxHz = state.max_hz
          this.minQ = state.min_q
          this.maxQ = state.max_q
          if (snapshot) {
            this.grip = snapshot.grip
            this.round = snapshot.round
          }
          return
        }
        await new Promise((resolve) => setTimeout(resolve, PAUSE_MS))
      }
    } catch (error) {
      logMessage('error', `nie mogę odczytać nastaw korektora: ${errorText(error)}`)
    }
  }

  showHint(text: string): void {
    clearTimeout(this.hintTimer)
    this.hint = text
    this.hintTimer = setTimeout(() => (this.hint = null), HINT_MS)
  }

  async send(commit: boolean): Promise<void> {
    if (!inFramework()) return
    try {
      await invoke('eq_set', {
        preamp: this.preamp,
        bands: [...this.gains],
        frequencies: [...this.bands],
        qualities: [...this.qualities],
      })
      if (commit) await invoke('eq_save')
    } catch (error) {
      logMessage('error', `nie mogę ustawić korektora: ${errorText(error)}`)
    }
  }

  setGain(band: number, position: number): void {
    this.selected = band
    this.gains[band] = positionToGain(position, this.range)
  }

  setPreamp(position: number): void {
    this.preamp = positionToGain(position, this.range)
  }

  setFrequency(position: number): void {
    this.bands[this.selected] = positionToFrequency(position, this.minHz, this.maxHz)
  }

  setQuality(position: number): void {
    this.qualities[this.selected] = positionToQuality(position, this.minQ, this.maxQ)
  }

  resetParameters(): void {
    const band = this.selected
    if (this.defaultBands[band] !== undefined) this.bands[band] = this.defaultBands[band]
    if (this.defaultQualities[band] !== undefined) this.qualities[band] = this.defaultQualities[band]
  }

  choosePreset(preset: EqPreset): void {
    this.menuOpen = false
    this.gains = preset.gains.map((gain) => Math.min(this.range, Math.max(-this.range, gain)))
  }

  async toggleOn(): Promise<boolean> {
    this.on = !this.on
    if (!inFramework()) return this.on
    try {
      this.on = await invoke('eq_on_set', { value: this.on })
    } catch (error) {
      logMessage('error', `nie mogę przełączyć korektora: ${errorText(error)}`)
    }
    return this.on
  }
}
