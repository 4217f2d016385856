/*
 * Builds the redirect listener's answer as one string: the body first, then the headers that state
 * its length.
 */
#include "youtube/oauth/page.h"

namespace nuvra::oauth {
namespace {

// The message can hold the error value of a redirect's query, so its special characters must show
// as plain text: "a&b" becomes "a&amp;b".
std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string oauth_page(std::string_view title, std::string_view message) {
  std::string body =
      "<!doctype html><html lang=pl><meta charset=utf-8><title>Nuvra</title>"
      "<body style=\"background:#0a0f0a;color:#3ceb3c;font:16px/1.6 monospace;display:grid;"
      "place-items:center;height:100vh;margin:0\"><div style=\"text-align:center\">"
      "<h1 style=\"font-size:22px\">";
  body += escape(title);
  body += "</h1><p>";
  body += escape(message);
  body += "</p></div>";
  std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  // Counted in bytes after escaping, so "ę" counts as two; a smaller number would cut the page
  // short.
  response += std::to_string(body.size());
  response += "\r\nConnection: close\r\n\r\n";
  response += body;
  return response;
}

}  // namespace nuvra::oauth
