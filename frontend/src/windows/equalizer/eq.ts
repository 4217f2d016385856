// The equaliser's presets (gains in dB for the bands 60 Hz … 16 kHz).

export const EQ_PRESETS = [
  { key: 'flat', gains: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0] },
  { key: 'rock', gains: [5, 3, -4, -6, -2, 3, 6, 8, 8, 8] },
  { key: 'pop', gains: [-1, 3, 5, 4, 1, -1, -1, -1, 0, 0] },
  { key: 'dance', gains: [7, 6, 3, 0, 0, -3, -4, -4, 0, 0] },
  { key: 'techno', gains: [7, 5, 0, -4, -4, 0, 6, 8, 8, 7] },
  { key: 'reggae', gains: [0, 0, 0, -5, 0, 3, 4, 0, 0, 0] },
  { key: 'classical', gains: [0, 0, 0, 0, 0, 0, -5, -5, -5, -7] },
  { key: 'jazz', gains: [3, 2, 1, 2, -2, -2, 0, 1, 2, 3] },
  { key: 'club', gains: [0, 0, 3, 4, 4, 3, 2, 0, 0, 0] },
  { key: 'live', gains: [-4, 0, 3, 3, 3, 3, 2, 1, 1, 1] },
  { key: 'hall', gains: [7, 7, 4, 3, 0, -4, -4, -4, 0, 0] },
  { key: 'party', gains: [5, 5, 0, 0, 0, 0, 0, 0, 5, 5] },
  { key: 'vocal', gains: [-3, -2, 0, 3, 5, 5, 3, 1, 0, -1] },
  { key: 'soft', gains: [4, 2, 0, -2, 0, 3, 6, 7, 8, 9] },
  { key: 'bass', gains: [8, 7, 6, 3, 1, -2, -4, -5, -6, -6] },
  { key: 'treble', gains: [-6, -6, -5, -2, 1, 5, 8, 9, 9, 10] },
  { key: 'bassTreble', gains: [6, 5, 0, -4, -3, 1, 5, 7, 8, 8] },
  { key: 'headphones', gains: [4, 7, 3, -2, -1, 1, 3, 5, 7, 8] },
  { key: 'laptop', gains: [6, 8, 4, -1, -2, 1, 3, 5, 6, 6] },
] as const

export type EqPreset = (typeof EQ_PRESETS)[number]
export type PresetKey = EqPreset['key']

/** The first preset with as many gains, each within 0.05 dB of the given one. */
export function matchPreset(gains: readonly number[]): EqPreset | null {
  return (
    EQ_PRESETS.find(
      (preset) => preset.gains.length === gains.length && preset.gains.every((gain, i) => Math.abs(gain - gains[i]) < 0.05),
    ) ?? null
  )
}

/** Whether every band still has its default frequency and Q, so a preset can be named. */
export function parametersAtDefaults(
  bands: readonly number[],
  qualities: readonly number[],
  defaultBands: readonly number[],
  defaultQualities: readonly number[],
): boolean {
  return (
    bands.length === defaultBands.length &&
    qualities.length === defaultQualities.length &&
    bands.every((f, i) => Math.abs(f - defaultBands[i]) <= 0.5) &&
    qualities.every((q, i) => Math.abs(q - defaultQualities[i]) <= 0.005)
  )
}
