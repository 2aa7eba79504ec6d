#include "lib/app_config.h"

#include "kestrune_version.h"

namespace kestrune::shell {

const AppConfig& StaticAppConfig() {
  static constexpr AppConfig kConfig{
      .product_name = "Kestrune 离线恢复工具",
      .version = KESTRUNE_VERSION,
      .identifier = "io.kestrune.recovery",
      .icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                "icons/icon.ico"},
      .window =
          {
              .label = "main",
              .title = "Kestrune 离线恢复工具",
              .width = 700,
              .height = 800,
              .resizable = true,
              .entry_page = "index.html",
          },
  };
  return kConfig;
}

}  // namespace kestrune::shell
