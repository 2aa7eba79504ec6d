// Lint rules for the wizard pages, their tests and the build and test scripts.
import js from '@eslint/js';
import importPlugin from 'eslint-plugin-import';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

// Only src/native/invoke.ts touches the bridge the shell injects (window.__kestrune,
// written `.__kestrune` or `['__kestrune']`).
const BRIDGE_MESSAGE =
  'Only src/native/invoke.ts reaches window.__kestrune: call the shell through invoke().';
const BRIDGE_MEMBER = [
  { selector: "MemberExpression[property.name='__kestrune']", message: BRIDGE_MESSAGE },
  { selector: "MemberExpression[property.value='__kestrune']", message: BRIDGE_MESSAGE },
];

export default tseslint.config(
  { ignores: ['dist/', 'node_modules/'] },
  js.configs.recommended,
  tseslint.configs.recommended,
  importPlugin.flatConfigs.recommended,
  importPlugin.flatConfigs.typescript,
  {
    languageOptions: { ecmaVersion: 2022, sourceType: 'module' },
    settings: {
      'import/resolver': { node: { extensions: ['.ts', '.tsx', '.js', '.mjs'] } },
      // Packages are not followed: the import rules are about the pages' own files.
      'import/ignore': ['node_modules'],
    },
    rules: {
      'import/no-cycle': ['error', { ignoreExternal: true }],
      // TypeScript already checks that imported modules and names exist.
      'import/no-unresolved': 'off',
      'import/named': 'off',
      'import/namespace': 'off',
      'import/default': 'off',
      'import/no-named-as-default-member': 'off',
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', destructuredArrayIgnorePattern: '^_' },
      ],
      'no-restricted-syntax': ['error', ...BRIDGE_MEMBER],
    },
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    languageOptions: { globals: globals.browser },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
      // Outside src/native/, the shell is reached through invoke.ts's exports only
      // (types.ts holds the shapes of its answers).
      'import/no-restricted-paths': [
        'error',
        {
          zones: [
            {
              target: ['./src/*', './src/!(native)/**/*'],
              from: './src/native',
              except: ['./invoke.ts', './types.ts'],
              message: 'Reach the shell through src/native/invoke.ts.',
            },
          ],
        },
      ],
    },
  },
  {
    // The door itself, and the test doubles that stand in for the shell's bridge.
    files: [
      'src/native/invoke.ts',
      'src/native/invoke.test.ts',
      'src/test/**',
      'tests/browser/harness.mjs',
    ],
    rules: { 'no-restricted-syntax': 'off' },
  },
  {
    files: ['tests/**/*.mjs', '*.config.{js,ts}'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
);
