// Writes the three mnemonics of a practice kit's kit.json to standard
// output, one a line in party order: the terminal tool's --shares file.
// Usage: node shares_of_kit.mjs KIT_JSON
import { readFileSync } from "node:fs";

const [file] = process.argv.slice(2);
const { mnemonics } = JSON.parse(readFileSync(file, "utf8"));
if (!Array.isArray(mnemonics) || mnemonics.length !== 3 || !mnemonics.every((m) => typeof m === "string")) {
  console.error(`${file}: no list of three mnemonics`);
  process.exit(1);
}
process.stdout.write(mnemonics.join("\n") + "\n");
