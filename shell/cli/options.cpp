/*
 * Turns the argument list into an Options record or a one-line usage error, in two stages. A loop
 * sorts the arguments into flags, option values and plain words without knowing the command,
 * because options may stand before it. The checks after the loop then settle precedence, take the
 * first word as the command, refuse options that do not belong to it and assign the remaining
 * words by position. No file is opened here; paths and addresses are passed on as typed.
 */
#include "cli/options.h"

#include <utility>

namespace kestrune::cli {

// The text is one static literal joined from adjacent pieces, so callers need not free it. It
// repeats by hand the option names and command shapes that ParseOptions accepts; a change to one
// needs the same change in the other.
const char* UsageText() {
  return "用法:\n"
         "  kestrune-recovery-cli verify WALLET.csv\n"
         "  kestrune-recovery-cli recover WALLET.csv OUT.csv\n"
         "  kestrune-recovery-cli recover --encrypt WALLET.csv OUT.csv.age\n"
         "  kestrune-recovery-cli decrypt IN.csv.age OUT.csv\n"
         "  kestrune-recovery-cli sign [--to ADDR]... WALLET.csv UNSIGNED.jsonl OUT.jsonl\n"
         "  kestrune-recovery-cli sign --keys RECOVERED.csv[.age] [--to ADDR]... UNSIGNED.jsonl "
         "OUT.jsonl\n"
         "  kestrune-recovery-cli watch-only WALLET.csv OUT.json\n"
         "\n"
         "  verify   重建并校验每个私钥，只显示统计，不保存任何私钥\n"
         "  recover  重建并校验每个私钥，保存到 OUT.csv（与窗口保存的文件相同，权限 0600）\n"
         "  decrypt  用口令解密 age 格式的加密文件，明文保存到 OUT.csv（权限 0600）\n"
         "  sign     离线签名 UNSIGNED.jsonl 中的未签名交易（每行一笔），显示审核内容，\n"
         "           确认后把签名结果保存到 OUT.jsonl（权限 0600）；私钥由助记词重建，\n"
         "           只留在内存中，不保存任何私钥；或用 --keys 取自已保存的私钥文件\n"
         "  watch-only  重建并校验每个私钥，把每个地址及其公钥（Bitcoin 另有 wpkh 描述符）\n"
         "           保存到 OUT.json（权限 0600），文件中没有私钥\n"
         "\n"
         "选项:\n"
         "  --shares FILE   从文件读取三个助记词（三行，按换行符分隔）；\n"
         "                  不给时在终端逐个输入，输入不显示\n"
         "  --allow-online  允许在有网络连接（默认路由）的机器上运行\n"
         "  --encrypt       recover: 用口令加密保存（age v1 格式，scrypt 口令），\n"
         "                  可用 age -d 解密；口令输入两次，至少 12 个字符\n"
         "  --keys FILE     sign: 从 recover 保存的私钥文件（明文或 age 加密）取私钥\n"
         "  --to ADDR       sign: 只允许转给这些地址（可多次给出）或本钱包自己的地址；\n"
         "                  其他接收方和不可识别的合约调用都拒绝签名\n"
         "  --yes           sign: 不询问，直接签名（用于脚本）\n"
         "  --passphrase-file FILE\n"
         "                  recover --encrypt、decrypt 与 sign --keys: 口令取文件的第一行\n"
         "                  （去掉开头的 UTF-8 BOM 和行尾的 LF 或 CR LF）；\n"
         "                  不给时在终端输入，输入不显示\n"
         "  --force         recover、decrypt、sign、watch-only: 覆盖已存在的输出文件\n"
         "  --help          显示本说明\n"
         "  --version       显示版本\n"
         "\n"
         "退出状态: 0 成功，1 失败，2 用法错误\n";
}

std::variant<Options, UsageError> ParseOptions(const std::vector<std::string>& args) {
  Options options;
  std::vector<std::string> words;
  bool help = false, version = false, options_done = false;
  // The first wrong option; reported only when neither --help nor --version
  // is among the arguments.
  std::optional<UsageError> wrong;
  // Keeps only the first error and lets the loop go on, so that a --help further along the line is
  // still seen.
  const auto refuse = [&wrong](std::string what) {
    if (!wrong) wrong = UsageError{std::move(what)};
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument and a lone "-" count as words. After "--" everything does: "-- --force"
    // yields the word "--force" and leaves the flag unset.
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      words.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--force") {
      options.force = true;
    } else if (arg == "--allow-online") {
      options.allow_online = true;
    } else if (arg == "--encrypt") {
      options.encrypt = true;
    } else if (arg == "--yes") {
      options.yes = true;
    } else if (arg == "--to" || arg.starts_with("--to=")) {
      // Both spellings end up in one string: "--to=abc" drops its first 5 characters and leaves
      // "abc", while "--to abc" takes the next argument and moves i past it. That argument is
      // taken whatever it looks like, so "--to --yes" makes "--yes" the address.
      std::string address;
      if (arg != "--to") {
        address = arg.substr(sizeof("--to=") - 1);
      } else if (i + 1 < args.size()) {
        address = args[++i];
      }
      // Empty covers "--to=", a "--to" at the end of the line and an empty next argument.
      if (address.empty()) {
        refuse("--to 需要一个地址");
      } else {
        options.to.push_back(address);
      }
    } else if (arg == "--keys" || arg.starts_with("--keys=")) {
      std::string file;
      if (arg != "--keys") {
        file = arg.substr(sizeof("--keys=") - 1);
      } else if (i + 1 < args.size()) {
        file = args[++i];
      }
      if (file.empty()) {
        refuse("--keys 需要一个文件");
      } else if (options.keys) {
        // A second file is refused instead of replacing the first, unlike --to, which collects its
        // values.
        refuse("--keys 只能给一次");
      } else {
        options.keys = file;
      }
    } else if (arg == "--passphrase-file" || arg.starts_with("--passphrase-file=")) {
      std::string file;
      if (arg != "--passphrase-file") {
        file = arg.substr(sizeof("--passphrase-file=") - 1);
      } else if (i + 1 < args.size()) {
        file = args[++i];
      }
      if (file.empty()) {
        refuse("--passphrase-file 需要一个文件");
      } else if (options.passphrase_file) {
        refuse("--passphrase-file 只能给一次");
      } else {
        options.passphrase_file = file;
      }
    } else if (arg == "--shares" || arg.starts_with("--shares=")) {
      std::string file;
      if (arg != "--shares") {
        file = arg.substr(sizeof("--shares=") - 1);
      } else if (i + 1 < args.size()) {
        file = args[++i];
      }
      if (file.empty()) {
        refuse("--shares 需要一个文件");
      } else if (options.shares) {
        refuse("--shares 只能给一次");
      } else {
        options.shares = file;
      }
    } else {
      refuse("未知选项: " + arg);
    }
  }
  // A fresh record, whose default action is kHelp, drops whatever else was collected.
  if (help) return Options{};
  if (version) {
    options.action = Action::kVersion;
    return options;
  }
  if (wrong) return *wrong;
  // Past this check words[0] exists. The counts below include the command itself, so two operands
  // mean a size of 3.
  if (words.empty()) return UsageError{"缺少命令 verify、recover、decrypt、sign 或 watch-only"};
  const std::string& command = words[0];
  if (options.encrypt && command != "recover") return UsageError{"--encrypt 只用于 recover"};
  const bool sign_with_keys = command == "sign" && options.keys;
  // Without this check, recover with --passphrase-file but a forgotten --encrypt would save the
  // keys unencrypted; here it ends in an error.
  if (options.passphrase_file && !options.encrypt && command != "decrypt" && !sign_with_keys) {
    return UsageError{"--passphrase-file 只用于 recover --encrypt、decrypt 和 sign --keys"};
  }
  if (command != "sign") {
    if (options.keys) return UsageError{"--keys 只用于 sign"};
    if (!options.to.empty()) return UsageError{"--to 只用于 sign"};
    if (options.yes) return UsageError{"--yes 只用于 sign"};
  }
  // sign is settled apart from the others because its words shift: with --keys there is no wallet,
  // and UNSIGNED.jsonl moves from words[2] to words[1].
  if (command == "sign") {
    if (options.keys) {
      if (options.shares) return UsageError{"--shares 与 --keys 不能同时使用"};
      if (words.size() != 3)
        return UsageError{"sign --keys 需要两个参数: UNSIGNED.jsonl OUT.jsonl"};
      options.in = words[1];
    } else {
      if (words.size() != 4) {
        return UsageError{"sign 需要三个参数: WALLET.csv UNSIGNED.jsonl OUT.jsonl"};
      }
      options.wallet = words[1];
      options.in = words[2];
    }
    options.action = Action::kSign;
    // OUT is the last word in both layouts, words[2] with --keys and words[3] without.
    options.out = words.back();
    return options;
  }
  if (command == "verify") {
    if (words.size() != 2) return UsageError{"verify 需要一个参数: WALLET.csv"};
    // verify writes no file, so there is nothing to overwrite.
    if (options.force) return UsageError{"--force 只用于 recover、decrypt、sign 和 watch-only"};
    options.action = Action::kVerify;
  } else if (command == "recover") {
    if (words.size() != 3) return UsageError{"recover 需要两个参数: WALLET.csv OUT.csv"};
    options.action = Action::kRecover;
    options.out = words[2];
  } else if (command == "watch-only") {
    if (words.size() != 3) return UsageError{"watch-only 需要两个参数: WALLET.csv OUT.json"};
    options.action = Action::kWatchOnly;
    options.out = words[2];
  } else if (command == "decrypt") {
    if (words.size() != 3) return UsageError{"decrypt 需要两个参数: IN OUT"};
    if (options.shares) return UsageError{"--shares 不用于 decrypt"};
    options.action = Action::kDecrypt;
    options.in = words[1];
    options.out = words[2];
    // Returns before the shared assignment below, which would otherwise store the encrypted input
    // as the wallet.
    return options;
  } else {
    return UsageError{"未知命令: " + command};
  }
  // Reached by verify, recover and watch-only, whose first operand is the wallet file.
  options.wallet = words[1];
  return options;
}

}  // namespace kestrune::cli
