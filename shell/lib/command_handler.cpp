#include "lib/command_handler.h"

#include <sodium.h>

#include <memory>
#include <string>

#include "lib/navigation_rules.h"
#include "queue/command_queue.h"

namespace kestrune::shell {
namespace {

struct HandlerState {
  WebKitWebView* view;
  const CommandEnv* env;
  CommandQueue queue;
};

// The one window's handler; the window is the application.
HandlerState* g_handler = nullptr;

// Holds the page's reply object until the call is answered or dropped.
struct PageReply {
  // Takes a reference to both.
  PageReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;
  WebKitScriptMessageReply* reply;  // owned reference
  JSCContext* context;              // owned reference, for making the answer value
  ~PageReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

void Reply(const PageReply& to, const Answer& answer) {
  if (answer.ok) {
    // JSON text: the page-side wrapper parses it, which keeps member order.
    JSCValue* value = jsc_value_new_string(to.context, answer.text.c_str());
    webkit_script_message_reply_return_value(to.reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(to.reply, answer.text.c_str());
  }
}

gboolean OnCommandMessage(WebKitUserContentManager*, JSCValue* value,
                          WebKitScriptMessageReply* reply, gpointer data) {
  auto* state = static_cast<HandlerState*>(data);
  // The message does not say which frame sent it; navigation keeps every
  // frame on the embedded pages, and the main frame is checked here.
  const char* uri = webkit_web_view_get_uri(state->view);
  if (uri == nullptr || !IsEmbeddedPageUri(uri)) {
    webkit_script_message_reply_return_error_message(
        reply, "command refused: only the application's own pages may run commands");
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "malformed command message");
    return TRUE;
  }
  char* text = jsc_value_to_string(value);
  SecureString message(text);
  sodium_memzero(text, std::char_traits<char>::length(text));
  g_free(text);
  // Shared: the responder is copyable; the last copy releases the reply.
  auto to = std::make_shared<const PageReply>(reply, jsc_value_get_context(value));
  // A recovery's progress and stop calls may not wait behind the recovery.
  if (const auto at_once = AnswerAtOnce(message, *state->env)) {
    Reply(*to, *at_once);
    return TRUE;
  }
  state->queue.Push(std::move(message), [to](const Answer& answer) { Reply(*to, answer); });
  return TRUE;
}

}  // namespace

void InstallCommandHandler(WebKitUserContentManager* content, WebKitWebView* view,
                           const CommandEnv* env) {
  g_handler = new HandlerState{view, env, CommandQueue(*env)};
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, kCommandHandlerName, nullptr);
  g_signal_connect(content, "script-message-with-reply-received::kestrune",
                   G_CALLBACK(OnCommandMessage), g_handler);
}

void EndCommandHandling() {
  if (g_handler == nullptr) return;
  // A recovery in progress stops after its chunks under way.
  if (g_handler->env->run != nullptr) g_handler->env->run->RequestStop();
  g_handler->queue.Close();
}

}  // namespace kestrune::shell
