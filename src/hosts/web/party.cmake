# The party's words on the page (its poster, its title and what a shared
# link shows) and in its web app manifest, made from the content folder's
# facts (cmake/party_facts.cmake): index.html and manifest.webmanifest take
# them as @PAGE_...@.
set(PAGE_NAME "${PARTY_NAME} ${PARTY_YEAR}")
set(PAGE_SHORT_NAME "${PARTY_NAME}")
set(PAGE_KIND "${PARTY_DESCRIPTION}")
set(PAGE_KIND_CAPITAL "${PARTY_DESCRIPTION_CAPITAL}")
set(PAGE_DATES "${PARTY_DATES}")
# The facts hold one form of the dates; the short places take it too.
set(PAGE_DATES_SHORT "${PARTY_DATES}")
set(PAGE_PLACE "${PARTY_PLACE}")
set(PAGE_LINK "${PARTY_WEB}")
string(REGEX REPLACE "^[a-z]+://" "" PAGE_LINK_TEXT "${PARTY_WEB}")
string(REGEX REPLACE "/$" "" PAGE_LINK_TEXT "${PAGE_LINK_TEXT}")
