import { BUILTIN_SCENE } from './presets'

/**
 * The shader scenes a page knows: scene name to the fragment body a pack brought (without the
 * shared prelude, which the renderer puts in front). It starts with the built-in scene, whose
 * body the renderer holds itself, and only grows: the first registration of a name wins, so no
 * pack replaces the built-in scene or one registered before it, and removing a pack leaves its
 * scenes in place for as long as the page lives.
 */
export class SceneTable {
  private readonly bodies = new Map<string, string | null>([[BUILTIN_SCENE, null]])

  has(name: string): boolean {
    return this.bodies.has(name)
  }

  /** Registers the body unless the name is taken; answers whether it was registered. */
  register(name: string, body: string): boolean {
    if (this.bodies.has(name)) return false
    this.bodies.set(name, body)
    return true
  }

  /** A pack's body of the scene; null for the built-in scene and for unknown names. */
  body(name: string): string | null {
    return this.bodies.get(name) ?? null
  }
}
