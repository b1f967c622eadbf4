// The page's service worker: it keeps the built site's files, so that a
// visitor who has watched the show once can watch it again without a
// network. tools/web/build.sh writes the build's files and a version made
// from their contents below; a new build is a new cache, the old one goes.
'use strict';
const version = 'SITE_VERSION';
const files = ['./', 'SITE_FILES'];
const cacheName = `invtro-${version}`;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('invtro-') && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The kept copy first (the files of one build belong together), the
// network for anything else. The page's address may carry options
// (?music=off): its copy is the same page.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(request, { ignoreSearch: request.mode === 'navigate' }))
    .then((kept) => kept || fetch(request)));
});
