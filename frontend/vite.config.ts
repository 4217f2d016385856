import { defineConfig } from 'vitest/config'
import { svelte } from '@sveltejs/vite-plugin-svelte'

// Shared pieces that several windows load get chunks of their own, named after the
// module the native asset table expects; everything else is split by Rollup itself.
const namedChunks: Array<[RegExp, string]> = [
  // The component runtime goes with the shell, which mounts every window.
  [/\/node_modules\/(svelte|esm-env|clsx)\//, 'index'],
  [/\/src\/(index\.ts|shell\/|skin\/)/, 'index'],
  [/\/src\/(titlebar|snapping|screen|texts|language|frame)\//, 'Titlebar'],
  [/\/src\/controls\/(Slider\.svelte|lights\.ts)/, 'Slider'],
  [/\/src\/controls\/ProgressBar\.svelte/, 'ProgressBar'],
  [/\/src\/controls\/track\.ts/, 'track'],
  [/\/src\/controls\/dist-js\.ts/, 'dist-js'],
  [/\/src\/controls\/logo\.ts/, 'logo'],
]

export default defineConfig({
  plugins: [svelte()],
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        // A store module "x.svelte.ts" is named after "x", like every other module.
        chunkFileNames: (chunk) => `assets/${chunk.name.replace(/\.svelte$/, '')}-[hash].js`,
        assetFileNames: (asset) => {
          const name = (asset.names[0] ?? 'asset').replace(/\.[^.]+$/, '').replace(/\.svelte$/, '')
          return `assets/${name}-[hash][extname]`
        },
        manualChunks(id) {
          for (const [pattern, name] of namedChunks) if (pattern.test(id)) return name
          return undefined
        },
      },
    },
  },
  test: {
    include: ['src/**/*.test.ts'],
    environment: 'node',
    // The tests run beside the native suites on a busy machine: a module's first import can take
    // seconds there, which says nothing about the code under test.
    testTimeout: 30000,
    // Hooks import the module under test afresh for each case, so they wait as long as a test.
    hookTimeout: 30000,
  },
})
