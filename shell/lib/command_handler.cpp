#include "lib/command_handler.h"

#include <sodium.h>

#include <deque>
#include <string>

#include "lib/navigation_rules.h"

namespace kestrune::shell {
namespace {

struct PendingCall {
  WebKitScriptMessageReply* reply;  // owned reference
  JSCContext* context;              // owned reference, for making the answer value
  SecureString message;
};

struct HandlerState {
  WebKitWebView* view;
  const CommandEnv* env;
  std::deque<PendingCall> queue;
  bool draining = false;
};

void Reply(PendingCall& call, const Answer& answer) {
  if (answer.ok) {
    // JSON text: the page-side wrapper parses it, which keeps member order.
    JSCValue* value = jsc_value_new_string(call.context, answer.text.c_str());
    webkit_script_message_reply_return_value(call.reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(call.reply, answer.text.c_str());
  }
  webkit_script_message_reply_unref(call.reply);
  g_object_unref(call.context);
}

// Runs the queued calls in order. A command may run a nested main loop (a
// modal dialog) in which further calls arrive: they join the queue and run
// after it, one at a time.
gboolean DrainQueue(gpointer data) {
  auto* state = static_cast<HandlerState*>(data);
  if (state->draining) return G_SOURCE_REMOVE;
  state->draining = true;
  while (!state->queue.empty()) {
    PendingCall call = std::move(state->queue.front());
    state->queue.pop_front();
    const Answer answer = HandleCommandMessage(call.message, *state->env);
    Reply(call, answer);
  }
  state->draining = false;
  return G_SOURCE_REMOVE;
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
  PendingCall call{webkit_script_message_reply_ref(reply),
                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), SecureString(text)};
  sodium_memzero(text, std::char_traits<char>::length(text));
  g_free(text);
  state->queue.push_back(std::move(call));
  // Run outside the platform's message dispatch, still on the main thread.
  g_idle_add_full(G_PRIORITY_DEFAULT, DrainQueue, state, nullptr);
  return TRUE;
}

}  // namespace

void InstallCommandHandler(WebKitUserContentManager* content, WebKitWebView* view,
                           const CommandEnv* env) {
  // Lives as long as the process: the window is the application.
  auto* state = new HandlerState{view, env, {}, false};
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, kCommandHandlerName, nullptr);
  g_signal_connect(content, "script-message-with-reply-received::kestrune",
                   G_CALLBACK(OnCommandMessage), state);
}

}  // namespace kestrune::shell
