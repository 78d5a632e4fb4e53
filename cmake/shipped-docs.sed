# The README and doc/documents.md as the packages ship them, side by side in
# the documentation directory (share/doc/plumbline/), for `sed -E`: a link to
# one of the two leads to it there, and a link to any other file of the
# source tree, which the packages do not ship, gives way to its text. Links
# to sites and to headings of the same document, code blocks and everything
# else are left as they are. A link kept is marked with an @ before its
# target until the others are gone.
/^ *(```|~~~)/,/^ *(```|~~~)/b
s|\[doc/documents\.md\]\(doc/documents\.md([#)])|[documents.md](@documents.md\1|g
s|\]\(doc/documents\.md([#)])|](@documents.md\1|g
s|\]\(\.\./README\.md([#)])|](@README.md\1|g
s|\[([^]]*)\]\([^)@:#][^):#]*(#[^)]*)?\)|\1|g
s|\]\(@|](|g
