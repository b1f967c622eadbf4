# The party's words on the page (its poster, its title and what a shared
# link shows) and in its web app manifest, in one place: index.html and
# manifest.webmanifest take them as @NAME@.
set(PARTY_NAME "LUMENFALL 2027")
set(PARTY_SHORT_NAME "LUMENFALL")
set(PARTY_KIND "a demo party for three days and nights")
set(PARTY_KIND_CAPITAL "A demo party for three days and nights")
set(PARTY_DATES "Friday 20 to Sunday 22 August 2027")
set(PARTY_DATES_SHORT "20 to 22 August 2027")
set(PARTY_PLACE "The Old Tram Depot, Lanternvale")
set(PARTY_LINK "https://www.lumenfall.invalid/")
set(PARTY_LINK_TEXT "www.lumenfall.invalid")
