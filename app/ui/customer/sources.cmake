# Customers, suppliers and dues.
