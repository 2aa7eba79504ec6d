#include "cli/options.h"

#include <utility>

namespace kestrune::cli {

const char* UsageText() {
  return "用法:\n"
         "  kestrune-recovery-cli verify WALLET.csv\n"
         "  kestrune-recovery-cli recover WALLET.csv OUT.csv\n"
         "  kestrune-recovery-cli recover --encrypt WALLET.csv OUT.csv.age\n"
         "  kestrune-recovery-cli decrypt IN.csv.age OUT.csv\n"
         "\n"
         "  verify   重建并校验每个私钥，只显示统计，不保存任何私钥\n"
         "  recover  重建并校验每个私钥，保存到 OUT.csv（与窗口保存的文件相同，权限 0600）\n"
         "  decrypt  用口令解密 age 格式的加密文件，明文保存到 OUT.csv（权限 0600）\n"
         "\n"
         "选项:\n"
         "  --shares FILE   从文件读取三个助记词（三行，按换行符分隔）；\n"
         "                  不给时在终端逐个输入，输入不显示\n"
         "  --allow-online  允许在有网络连接（默认路由）的机器上运行\n"
         "  --encrypt       recover: 用口令加密保存（age v1 格式，scrypt 口令），\n"
         "                  可用 age -d 解密；口令输入两次，至少 12 个字符\n"
         "  --passphrase-file FILE\n"
         "                  recover --encrypt 与 decrypt: 口令取文件的第一行\n"
         "                  （去掉开头的 UTF-8 BOM 和行尾的 LF 或 CR LF）；\n"
         "                  不给时在终端输入，输入不显示\n"
         "  --force         recover、decrypt: 覆盖已存在的输出文件\n"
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
  const auto refuse = [&wrong](std::string what) {
    if (!wrong) wrong = UsageError{std::move(what)};
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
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
  if (help) return Options{};
  if (version) {
    options.action = Action::kVersion;
    return options;
  }
  if (wrong) return *wrong;
  if (words.empty()) return UsageError{"缺少命令 verify、recover 或 decrypt"};
  const std::string& command = words[0];
  if (options.encrypt && command != "recover") return UsageError{"--encrypt 只用于 recover"};
  if (options.passphrase_file && !options.encrypt && command != "decrypt") {
    return UsageError{"--passphrase-file 只用于 recover --encrypt 和 decrypt"};
  }
  if (command == "verify") {
    if (words.size() != 2) return UsageError{"verify 需要一个参数: WALLET.csv"};
    if (options.force) return UsageError{"--force 只用于 recover 和 decrypt"};
    options.action = Action::kVerify;
  } else if (command == "recover") {
    if (words.size() != 3) return UsageError{"recover 需要两个参数: WALLET.csv OUT.csv"};
    options.action = Action::kRecover;
    options.out = words[2];
  } else if (command == "decrypt") {
    if (words.size() != 3) return UsageError{"decrypt 需要两个参数: IN OUT"};
    if (options.shares) return UsageError{"--shares 不用于 decrypt"};
    options.action = Action::kDecrypt;
    options.in = words[1];
    options.out = words[2];
    return options;
  } else {
    return UsageError{"未知命令: " + command};
  }
  options.wallet = words[1];
  return options;
}

}  // namespace kestrune::cli
