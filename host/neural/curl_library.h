#pragma once

#include <curl/curl.h>

#include <string>

// libcurl, loaded when a download first needs it rather than linked: it brings some thirty
// libraries (TLS, Kerberos, LDAP, ...) whose loading and constructors every run without a model
// would pay for. Only this folder's sources include this header.
namespace rozu::host::neural {

// The functions of libcurl the downloads call, with libcurl's own types; curl_easy_setopt and
// curl_easy_getinfo stay variadic and are called as libcurl's are.
struct CurlLibrary {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
  decltype(&::curl_url_get) url_get = nullptr;
  decltype(&::curl_free) free = nullptr;
};

// libcurl, loaded and set up (curl_global_init) on the first call; null, with the reason in
// *why, when it cannot be.
const CurlLibrary* curl_library(std::string* why);

}  // namespace rozu::host::neural
