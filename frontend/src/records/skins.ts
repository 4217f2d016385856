// Skins as the skin commands answer them. Everything inside a skin comes from a file the
// user installed, so its parts are checked before they reach the page.

export interface SkinSummary {
  id: string
  name: string
  author: string
  builtin: boolean
}

export interface SkinFont {
  family?: unknown
  src?: unknown
  weight?: unknown
  style?: unknown
}

export interface Skin {
  id?: string
  name?: string
  tokens?: Record<string, string> | null
  images?: Record<string, string> | null
  fonts?: SkinFont[] | null
  glass?: Record<string, string> | null
}
