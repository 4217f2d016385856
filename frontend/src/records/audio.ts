// What the audio engine answers: the opened track, the engine's state, the equaliser.

/** `audio_load`: the opened track. */
export interface TrackInfo {
  codec: string
  sample_rate: number
  channels: number
  bits_per_sample: number | null
  /** Null when the file states no length. */
  duration_seconds: number | null
  total_frames: number
}

/** `audio_state`: position and length are null while nothing is known. */
export interface AudioState {
  position: number | null
  duration: number | null
  playing: boolean
  finished: boolean
  volume: number
  balance: number
  sample_rate: number
  source_rate: number
  channels: number
  underruns: number
  transparent: boolean
}

/** `eq_state`: the equaliser's settings with its defaults and limits. */
export interface EqStateRecord {
  on: boolean
  preamp: number
  gains: number[]
  bands: number[]
  qualities: number[]
  default_bands: number[]
  default_qualities: number[]
  range: number
  min_hz: number
  max_hz: number
  min_q: number
  max_q: number
}

/** `eq_set`: gains (dB), centre frequencies (Hz) and Qs of every band. */
export interface EqSettings {
  preamp: number
  bands: number[]
  frequencies: number[]
  qualities: number[]
}

/**
 * One frame of the visual data a window asked for (audio_visual_watch): the spectrum, the
 * waveform or both, and one frame in three the engine's state of the same moment.
 */
export interface VisualFrame {
  spectrum?: number[]
  waveform?: number[]
  state?: AudioState
}
