// anchor: keeps the library non-empty
