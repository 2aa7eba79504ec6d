// TronWeb's unsigned transaction object ({"txID", "raw_data",
// "raw_data_hex", …}) read and cross-checked: the transaction is decoded
// from raw_data_hex, the bytes that are signed; raw_data (what other tools
// show) must say the same, field for field; and txID must be SHA-256 of the
// bytes.
#pragma once

#include <nlohmann/json.hpp>

#include "shared/refusal.h"
#include "tron/tron_transaction.h"

namespace kestrune::signing {

// Reads the object tx. Refuses a missing or malformed txID, raw_data or
// raw_data_hex; an object already signed; raw_data_hex the reader refuses
// (tron_transaction.h); raw_data with a member this reader does not check
// or a value that differs from raw_data_hex's (addresses in hex or
// Base58Check, bytes in hex of either case, zero and absent alike); and a
// txID other than SHA-256 of raw_data_hex's bytes.
Outcome<TronTransaction> ReadTronWebTransaction(const nlohmann::ordered_json& tx);

// Returns raw_data as TronWeb writes it for tx (addresses in hex), with only
// the fields the bytes carry. ReadTronWebTransaction takes it as matching.
nlohmann::json TronRawDataJson(const TronTransaction& tx);

}  // namespace kestrune::signing
