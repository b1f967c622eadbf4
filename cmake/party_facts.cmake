# The party's facts (INVTRO_CONTENT/party.txt, "key = value" lines) as CMake
# variables for the files made from them (dist/, the web page, the window's
# title), and as party.env in the build folder for the scripts (release,
# zips, tests), which source it:
#   PARTY_NAME PARTY_YEAR PARTY_DATES PARTY_PLACE PARTY_WEB
#   PARTY_DESCRIPTION PARTY_CONTACT  the facts as written
#   PARTY_TITLE   "NAME YEAR invitation" (as content::InvitationTitle)
#   PARTY_DESCRIPTION_CAPITAL  the description with a capital first letter
#   PARTY_SLUG    "name-year", lower case: the release files' names
#   PARTY_ID      "party.name.invtro": the AppStream id
# The build's checker (datac) says what is wrong with the file; here a
# broken one only leaves a fact empty.
set(facts_file "${INVTRO_CONTENT}/party.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${facts_file}")
set(party_keys NAME YEAR DATES PLACE WEB DESCRIPTION CONTACT)
foreach(key ${party_keys})
  set(PARTY_${key} "")
endforeach()
if(EXISTS "${facts_file}")
  file(STRINGS "${facts_file}" party_lines ENCODING UTF-8)
  foreach(line IN LISTS party_lines)
    if(line MATCHES "^[ \t]*([a-z]+)[ \t]*=[ \t]*(.*[^ \t])[ \t]*$")
      string(TOUPPER "${CMAKE_MATCH_1}" key)
      set(PARTY_${key} "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endif()
set(PARTY_TITLE "${PARTY_NAME} ${PARTY_YEAR} invitation")
# The description as a sentence's start: "A demo party...".
string(SUBSTRING "${PARTY_DESCRIPTION}" 0 1 first)
string(TOUPPER "${first}" first)
string(SUBSTRING "${PARTY_DESCRIPTION}" 1 -1 rest)
set(PARTY_DESCRIPTION_CAPITAL "${first}${rest}")
string(TOLOWER "${PARTY_NAME}" party_lower)
string(REGEX REPLACE "[^a-z0-9]+" "-" party_lower "${party_lower}")
string(REGEX REPLACE "^-|-$" "" party_lower "${party_lower}")
set(PARTY_SLUG "${party_lower}-${PARTY_YEAR}")
string(REPLACE "-" "" party_id_part "${party_lower}")
set(PARTY_ID "party.${party_id_part}.invtro")

set(party_env "# Made by CMake from ${facts_file}; source it.\n")
foreach(key ${party_keys} TITLE DESCRIPTION_CAPITAL SLUG ID)
  string(APPEND party_env "PARTY_${key}='${PARTY_${key}}'\n")
endforeach()
string(APPEND party_env "PARTY_CONTENT='${INVTRO_CONTENT}'\n")
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/party.env" CONTENT "${party_env}")
