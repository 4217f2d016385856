import { frameworkLabel } from './framework'

/** Which window this page is: the hosting window's label, or `?okno=` outside the program. */
export function resolveRole(label: string | undefined, search: string): string {
  if (label !== undefined) return label
  return new URLSearchParams(search).get('okno') ?? 'main'
}

export const windowRole: string =
  typeof window === 'undefined' ? 'main' : resolveRole(frameworkLabel(), window.location.search)
