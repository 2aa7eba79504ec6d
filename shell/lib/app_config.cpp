/*
 * Keeps the product name and window settings in one compile-time constant, so the returned
 * reference stays valid for the whole process.
 */
#include "lib/app_config.h"

namespace kestrune::shell {

const AppConfig& StaticAppConfig() {
  static constexpr AppConfig kConfig{
      .product_name = "Kestrune 离线恢复工具",
      .window =
          {
              .label = "main",
              .title = "Kestrune 离线恢复工具",
              .width = 700,
              .height = 800,
              .resizable = true,
          },
  };
  return kConfig;
}

}  // namespace kestrune::shell
