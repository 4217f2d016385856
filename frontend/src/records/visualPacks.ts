// A visual pack as `visual_packs` answers it: the pack's own visuals.json, of which the backend
// checked only `id` and `presets` and set `version`. Everything else comes from a file someone
// published, so every other key is read defensively and shown only as text.

export interface VisualPack {
  id: string
  presets: unknown[]
  version?: unknown
  /** Display name per language code. */
  name?: unknown
  /** Sort position among packs; smaller first. */
  order?: unknown
  /** Families of variants: arrays of preset keys. */
  groups?: unknown
  /** Scene name to GLSL ES 3.00 fragment body. */
  scenes?: unknown
  /** Per language code: `presets` and `variants`, each preset key to text. */
  names?: unknown
}
