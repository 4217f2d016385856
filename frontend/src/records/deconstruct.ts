// What the stem feature answers to `deconstruct` and sends with `deconstruct:changed`.

/** One stem of a cache entry. */
export interface StemDef {
  id: string
  kind: string
  parent: string | null
  hz: number | null
}

/** One cache entry: the stems the separation add-on made of a track. */
export interface Analysis {
  engine: string
  path: string
  sample_rate: number
  frames: number
  stems: StemDef[]
  created: number
  bytes: number
  generation: string
}

/** The current or last job. */
export interface JobStatus {
  engine: string
  path: string
  phase: string
  done: number
  total: number
  error: string | null
  running: boolean
}

/** One stem of the mix with its setting. */
export interface MixStem extends StemDef {
  /** 0 … 1.5; null only for a value that was not a number. */
  level: number | null
  muted: boolean
  solo: boolean
}

export interface DeconstructTrack {
  path: string
  title: string
  local: boolean
  analysis: Analysis | null
  /** What is wrong with a stored entry that cannot be played; null when it plays or is absent. */
  analysis_error?: string | null
}

export interface DeconstructStatus {
  available: boolean
  window_visible: boolean
  /** The installed add-on, or null when it is missing. */
  /** `error`: why the add-on gave no capabilities, while it does not. */
  plugin: { version: string; error?: string | null } | null
  supported: boolean
  missing_bytes: number
  auto_apply: boolean
  track: DeconstructTrack | null
  job: JobStatus | null
  mix: { using: boolean; stems: MixStem[] } | null
  /** Folder sizes; null when this status was built without measuring them. */
  cache_bytes: number | null
  data_bytes: number | null
}
