// Reads the practice wallet data file: its records as {chain, address}, in
// file order. The practice wallet has no quoted fields, so a line splits on
// its commas.
import { readFileSync } from "node:fs";

// Returns the records of the wallet data file at path.
export const walletRecords = (path) => {
  const [header, ...lines] = readFileSync(path, "utf8").trimEnd().split("\n");
  const columns = header.split(",");
  const chain = columns.indexOf("Chain"), address = columns.indexOf("Address");
  return lines.map((line) => {
    const fields = line.split(",");
    return { chain: fields[chain], address: fields[address] };
  });
};
