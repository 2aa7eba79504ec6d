/// <reference types="vitest/config" />
import { defineConfig } from 'vite';

// JSX goes through esbuild's automatic runtime, so no React plugin is needed.
export default defineConfig(({ mode }) => ({
  base: '/',
  esbuild: { jsx: 'automatic' },
  build: {
    // The shell embeds exactly what lands here: index.html, the entry script, the
    // chunks loaded on demand (the passphrase strength estimator) and one style
    // sheet under /assets/ with content digests, and the SVG icon.
    assetsDir: 'assets',
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    rollupOptions: { output: { chunkFileNames: 'assets/lazy-[hash].js' } },
  },
  // The tests also read the recovery core's fixtures, outside this folder; the
  // pages themselves are served from this folder only.
  server: mode === 'test' ? { fs: { allow: ['.', '../core/testdata/fixtures'] } } : {},
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/test/setup.ts'],
  },
}));
