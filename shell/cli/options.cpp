#include "cli/options.h"

#include <utility>

namespace kestrune::cli {

const char* UsageText() {
  return "用法:\n"
         "  kestrune-recovery-cli verify WALLET.csv\n"
         "  kestrune-recovery-cli recover WALLET.csv OUT.csv\n"
         "\n"
         "  verify   重建并校验每个私钥，只显示统计，不保存任何私钥\n"
         "  recover  重建并校验每个私钥，保存到 OUT.csv（与窗口保存的文件相同，权限 0600）\n"
         "\n"
         "选项:\n"
         "  --shares FILE   从文件读取三个助记词（三行，按换行符分隔）；\n"
         "                  不给时在终端逐个输入，输入不显示\n"
         "  --allow-online  允许在有网络连接（默认路由）的机器上运行\n"
         "  --force         recover: 覆盖已存在的 OUT.csv\n"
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
  if (words.empty()) return UsageError{"缺少命令 verify 或 recover"};
  const std::string& command = words[0];
  if (command == "verify") {
    if (words.size() != 2) return UsageError{"verify 需要一个参数: WALLET.csv"};
    if (options.force) return UsageError{"--force 只用于 recover"};
    options.action = Action::kVerify;
  } else if (command == "recover") {
    if (words.size() != 3) return UsageError{"recover 需要两个参数: WALLET.csv OUT.csv"};
    options.action = Action::kRecover;
    options.out = words[2];
  } else {
    return UsageError{"未知命令: " + command};
  }
  options.wallet = words[1];
  return options;
}

}  // namespace kestrune::cli
