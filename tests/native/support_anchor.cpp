// Keeps the support library non-empty when no support file exists.
