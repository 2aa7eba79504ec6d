// The watch-only export: each address of a recovered-key file with its
// public key, checked against the address, and for Bitcoin the descriptor
// that a watch-only wallet imports. No private key goes into it.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace kestrune::shell {

// Builds the watch-only JSON text from the recovered-key file `key_text`:
// {"addresses":[{"wallet","chain","address","publicKey"[,"descriptor"]}…],
//  "bitcoin":{CHAIN:[{"desc","timestamp":0,"label"}…]}}, one entry per
// record in file order; "bitcoin" holds, per Bitcoin chain tag, the array
// that bitcoin-cli importdescriptors takes. Public keys are hexadecimal:
// EVM and Tron uncompressed (65 bytes), Bitcoin compressed (33 bytes),
// Solana the Base58 address's 32 bytes. Returns the text, or the error
// line: the text is no recovered-key file, or a key does not give its
// record's address (the line names the record, never the key).
std::variant<std::string, std::string> WatchOnlyJson(std::string_view key_text);

}  // namespace kestrune::shell
