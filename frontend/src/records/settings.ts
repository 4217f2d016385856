/** The settings record the backend answers once the state file has been restored. */
export interface SettingsSnapshot {
  countdown: boolean
  shuffle: boolean
  repeat: boolean
  visual: number
  peaks: boolean
  echo: boolean
  falloff: number
  grip: number
  round: boolean
  lang: string
}
